// A named-pipe server with one instance, serving one client on a thread of
// its own, as a Windows program would: it sends its bytes and ends in one of
// the ways servers end, or takes every byte the client sends.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include "E2eHelpers.h"

namespace mirvo::testing {

class PipeServer {
   public:
    enum class Direction { Sends, Takes };
    // How a sending server ends: by closing its end alone, or as the
    // system's reference shows it, by flushing (which waits until the
    // client has read every byte), disconnecting and closing.
    enum class Ending { Close, FlushAndDisconnect };
    // A message-mode server sends its bytes as messages of 10,000 bytes,
    // longer than a read, with an empty message after the first.
    enum class Mode { Bytes, Messages };
    struct Way {
        Direction direction = Direction::Sends;
        Ending ending = Ending::Close;
        Mode mode = Mode::Bytes;
    };

    PipeServer(const std::string& name, Way way, std::string bytes = {})
        : name_(name),
          way_(way),
          pipe_(CreateNamedPipeW(
              Wide(name).c_str(),
              way.direction == Direction::Sends ? PIPE_ACCESS_OUTBOUND : PIPE_ACCESS_INBOUND,
              (way.mode == Mode::Messages ? PIPE_TYPE_MESSAGE : PIPE_TYPE_BYTE) | PIPE_WAIT, 1,
              65536, 65536, 0, nullptr)),
          thread_([this, bytes = std::move(bytes)] { Serve(bytes); }) {}
    PipeServer(const std::string& name, Direction direction, std::string bytes = {})
        : PipeServer(name, Way{direction}, std::move(bytes)) {}
    PipeServer(const PipeServer&) = delete;
    PipeServer& operator=(const PipeServer&) = delete;
    ~PipeServer() {
        Release();
        thread_.join();
    }

    bool Created() const { return pipe_ != INVALID_HANDLE_VALUE; }
    // What the client sent, once it has closed its end.
    std::string Taken() {
        Wait();
        return taken_;
    }
    // Whether every byte went out to a client, once the server has ended.
    bool Sent() {
        Wait();
        return sent_;
    }
    // Connects as the next client would and reads to the end: every byte
    // is still there when no one connected before.
    std::string ReadAsClient() {
        std::string bytes;
        const HANDLE client =
            CreateFileW(Wide(name_).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (client == INVALID_HANDLE_VALUE)
            return "(cannot connect: " + std::to_string(GetLastError()) + ")";
        char buffer[4096];
        DWORD n = 0;
        for (;;) {
            const BOOL read = ::ReadFile(client, buffer, sizeof buffer, &n, nullptr);
            if (!read && GetLastError() != ERROR_MORE_DATA) break;
            bytes.append(buffer, n);
        }
        CloseHandle(client);
        return bytes;
    }

   private:
    void Wait() {
        thread_.join();
        thread_ = std::thread([] {});
    }

    // A server that no client reached is released by a client of its own.
    void Release() {
        if (done_) return;
        const HANDLE self = CreateFileW(
            Wide(name_).c_str(), way_.direction == Direction::Sends ? GENERIC_READ : GENERIC_WRITE,
            0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (self != INVALID_HANDLE_VALUE) CloseHandle(self);
    }

    bool Write(const char* at, std::size_t size) {
        DWORD written = 0;
        return WriteFile(pipe_, at, static_cast<DWORD>(size), &written, nullptr) && written == size;
    }

    void Serve(const std::string& bytes) {
        if (ConnectNamedPipe(pipe_, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED) {
            if (way_.direction == Direction::Takes) {
                char buffer[4096];
                DWORD n = 0;
                while (::ReadFile(pipe_, buffer, sizeof buffer, &n, nullptr) && n > 0) {
                    taken_.append(buffer, n);
                }
            } else if (way_.mode == Mode::Bytes) {
                sent_ = Write(bytes.data(), bytes.size());
            } else {
                constexpr std::size_t kMessage = 10000;
                sent_ = true;
                for (std::size_t at = 0; at < bytes.size() && sent_; at += kMessage) {
                    sent_ = Write(bytes.data() + at, std::min(kMessage, bytes.size() - at)) &&
                            (at > 0 || Write("", 0));
                }
            }
            if (way_.ending == Ending::FlushAndDisconnect) {
                sent_ = FlushFileBuffers(pipe_) && DisconnectNamedPipe(pipe_) && sent_;
            }
        }
        CloseHandle(pipe_);
        done_ = true;
    }

    std::string name_;
    Way way_;
    HANDLE pipe_;
    std::atomic<bool> done_ = false;
    bool sent_ = false;
    std::string taken_;
    std::thread thread_;
};

// A pipe of this process's own, so that tests running at once never meet.
inline std::string PipeNamed(const std::string& name) {
    return "\\\\.\\pipe\\mirvo-" + name + "-" + std::to_string(GetCurrentProcessId());
}

}  // namespace mirvo::testing

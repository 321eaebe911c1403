/*
 * Moves bytes between the platform's files and the two buffers of the state: reads fill InBuffer,
 * and appended bytes gather in OutBuffer until a full block or a flush sends them on. The two
 * sides meet in ReadBlock, which flushes first when outfile is a device. Failure keeps the first
 * error of either side, while WriteFailed stays set and turns every later write away.
 */
#include "stream/Buffers.h"

#include <cstring>

#include "platform/IoFailure.h"

namespace mirvo {

bool FlushOutBuffer(Platform& platform, StreamState& state) {
    if (state.Fill == 0 || state.WriteFailed) return !state.WriteFailed;
    const bool ok = WriteOut(platform, state, {state.OutBuffer.data(), state.Fill});
    // Emptied after a failed write too, so the same bytes are not offered twice.
    state.Fill = 0;
    return ok;
}

bool ReadBlock(Platform& platform, StreamState& state) {
    // A device takes what the last read gave before the next read waits for
    // more.
    if (state.Files.OutfileIsDevice && !FlushOutBuffer(platform, state)) return false;
    state.BufPos = 0;
    if (state.InfileAtEnd) {
        state.BytesRead = 0;
        return false;
    }
    // Only a read of 0 bytes ends the input: a file system may deliver less
    // than asked before the end of a regular file too.
    const ReadCount read = platform.Read(state.Files.Infile, state.InBuffer);
    if (read.error != 0 && !state.Failure) {
        state.Failure = IoFailure{IoOperation::Read, state.Files.InfileName, read.error};
    }
    // A failed read counts as 0 bytes and so stops the pass as the end of infile does; only
    // Failure tells the two apart.
    state.BytesRead = read.error == 0 ? read.count : 0;
    if (state.Files.Watcher != nullptr) state.Files.Watcher->Read(state.BytesRead);
    if (state.BytesRead > 0 && state.Files.Guard != nullptr &&
        !state.Files.Guard->Look({state.InBuffer.data(), state.BytesRead})) {
        state.BytesRead = 0;
        // Keeps a later call from reading past the block the guard turned down.
        state.InfileAtEnd = true;
    }
    return state.BytesRead > 0;
}

bool NextByte(Platform& platform, StreamState& state, std::uint8_t& b) {
    if (state.BufPos >= state.BytesRead && !ReadBlock(platform, state)) return false;
    b = state.InBuffer[state.BufPos++];
    return true;
}

bool WriteOut(Platform& platform, StreamState& state, std::span<const std::uint8_t> bytes) {
    if (state.WriteFailed) return false;
    const int error = platform.WriteAll(state.Files.Outfile, bytes);
    if (error == 0) return true;
    state.WriteFailed = true;
    if (!state.Failure)
        state.Failure = IoFailure{IoOperation::Write, state.Files.OutfileName, error};
    return false;
}

bool AppendBytes(Platform& platform, StreamState& state, const std::uint8_t* bytes,
                 std::size_t count) {
    while (count > 0) {
        // With 2 bytes of room and 5 to append, 2 go in, the block is written, and the other 3
        // start the next.
        const std::size_t n = std::min(count, kBlockSize - state.Fill);
        std::memcpy(state.OutBuffer.data() + state.Fill, bytes, n);
        state.Fill += n;
        bytes += n;
        count -= n;
        if (state.Fill == kBlockSize && !FlushOutBuffer(platform, state)) return false;
    }
    return true;
}

std::size_t WriteFullBlock(Platform& platform, StreamState& state, std::size_t fill) {
    if (!WriteOut(platform, state, {state.OutBuffer.data(), kBlockSize})) {
        state.Fill = 0;
        return kWriteFailed;
    }
    // Needs fill to be at least kBlockSize, or this wraps round.
    const std::size_t rest = fill - kBlockSize;
    std::memmove(state.OutBuffer.data(), state.OutBuffer.data() + kBlockSize, rest);
    return rest;
}

}  // namespace mirvo

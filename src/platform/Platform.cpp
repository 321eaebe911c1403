/*
 * Wraps the raw file calls so that a failed open, create, read, write or close leaves its
 * operation, name and error code in pending_. Later calls get only a handle, so a successful open
 * stores the name in open_, where they look it up for that record. Closing frees the slot.
 */
#include "platform/Platform.h"

#include <algorithm>
#include <cerrno>

namespace mirvo {

SystemName::SystemName(std::string_view name) {
    // A longer name is cut to kMaxName bytes; the NUL needs one more.
    const std::size_t n = std::min(name.size(), Platform::kMaxName);
    std::copy_n(name.data(), n, bytes_.data());
    bytes_[n] = '\0';
}

FileHandle Platform::OpenForReading(std::string_view name) {
    int error = 0;
    const FileHandle file = RawOpenForReading(SystemName(name).CStr(), error);
    if (file == kNoFile) {
        pending_.Record(IoOperation::Open, name, error);
        return kNoFile;
    }
    Remember(file, name);
    return file;
}

FileHandle Platform::CreateOrEmpty(std::string_view name) {
    int error = 0;
    const FileHandle file = RawCreateOrEmpty(SystemName(name).CStr(), error);
    if (file == kNoFile) {
        pending_.Record(IoOperation::Create, name, error);
        return kNoFile;
    }
    Remember(file, name);
    return file;
}

long Platform::ReadBlock(FileHandle file, std::span<std::uint8_t> buffer) {
    // Stands when file is kNoFile: the raw call is skipped and EBADF recorded.
    int error = EBADF;
    const long count = file == kNoFile ? -1 : RawRead(file, buffer, error);
    if (count < 0) pending_.Record(IoOperation::Read, NameOf(file), error);
    return count;
}

bool Platform::WriteBlock(FileHandle file, std::span<const std::uint8_t> bytes) {
    int error = EBADF;
    const bool ok = file != kNoFile && RawWriteAll(file, bytes, error);
    if (!ok) pending_.Record(IoOperation::Write, NameOf(file), error);
    return ok;
}

bool Platform::Close(FileHandle file) {
    int error = EBADF;
    // Looked up before Forget, after which NameOf no longer finds the handle.
    const std::string_view name = NameOf(file);
    const bool ok = file != kNoFile && RawClose(file, error);
    if (!ok) pending_.Record(IoOperation::Close, name, error);
    // Done even when the close failed, so that the handle's number, if reused, does not find the
    // old name.
    Forget(file);
    return ok;
}

bool Platform::IsSameFile(FileHandle file, std::string_view name) {
    return file != kNoFile && RawIsSameFile(file, SystemName(name).CStr());
}

bool Platform::CanOpenForReading(std::string_view name) {
    return RawCanOpenForReading(SystemName(name).CStr());
}

// With no slot free the name is dropped, and NameOf answers empty for that handle.
void Platform::Remember(FileHandle file, std::string_view name) {
    for (OpenName& slot : open_) {
        if (slot.file == kNoFile) {
            slot.file = file;
            slot.length = std::min(name.size(), kMaxName);
            std::copy_n(name.data(), slot.length, slot.bytes.data());
            return;
        }
    }
}

void Platform::Forget(FileHandle file) {
    for (OpenName& slot : open_) {
        if (slot.file == file) slot.file = kNoFile;
    }
}

std::string_view Platform::NameOf(FileHandle file) const {
    // Free slots hold kNoFile too: without this test the search could return a closed file's name.
    if (file == kNoFile) return {};
    for (const OpenName& slot : open_) {
        if (slot.file == file) return {slot.bytes.data(), slot.length};
    }
    return {};
}

}  // namespace mirvo

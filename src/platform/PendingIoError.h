// The run's file-error state: the first failing file call of the run, with
// the operation, the file it concerned and the system's errno. The first
// failure is the cause; what fails after it is a consequence, so later
// records do not replace it. Reading it with Take() clears it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace mirvo {

enum class IoOperation { Open, Create, Read, Write, Close };

class PendingIoError {
public:
    static constexpr std::size_t kNameCapacity = 255;

    bool IsSet() const { return set_; }

    void Record(IoOperation operation, std::string_view file, int error) {
        if (set_) return;
        set_ = true;
        operation_ = operation;
        error_ = error;
        nameLength_ = std::min(file.size(), kNameCapacity);
        std::copy_n(file.data(), nameLength_, name_.data());
    }

    void Clear() { set_ = false; }

    IoOperation Operation() const { return operation_; }
    int Error() const { return error_; }
    std::string_view File() const { return {name_.data(), nameLength_}; }

private:
    bool set_ = false;
    IoOperation operation_ = IoOperation::Open;
    int error_ = 0;
    std::size_t nameLength_ = 0;
    std::array<char, kNameCapacity> name_{};
};

}  // namespace mirvo

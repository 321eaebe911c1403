/*
 * Collects the table names of one directory into fixed storage, sorted, and tells whether a name
 * is among them. Gather has the platform list the directory, Entry copies each fitting name into
 * the pool, and Gather then drops what cannot be opened and sorts the rest. Contains relies on
 * that order.
 */
#include "run/TableFiles.h"

#include <algorithm>

#include "platform/FileExists.h"
#include "run/CommandLine.h"
#include "run/TableNames.h"

namespace mirvo {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Names in the order people count: utf8859-2 before utf8859-10. A run of
// digits compares by its number; names equal so (01 and 1) by their bytes.
bool NumbersFirst(std::string_view a, std::string_view b) {
    // Two positions, as equal numbers can differ in width: after 01 and 1 they stand apart.
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            std::size_t ei = i;
            std::size_t ej = j;
            while (ei < a.size() && IsDigit(a[ei])) ++ei;
            while (ej < b.size() && IsDigit(b[ej])) ++ej;
            std::string_view x = a.substr(i, ei - i);
            std::string_view y = b.substr(j, ej - j);
            // A run of zeros alone finds npos, which min cuts to the whole run: 00 and 0 both
            // become empty, so equal.
            x.remove_prefix(std::min(x.find_first_not_of('0'), x.size()));
            y.remove_prefix(std::min(y.find_first_not_of('0'), y.size()));
            // Without leading zeros the longer number is the larger: 2 comes before 10 by length 1
            // against 2. Nothing is converted, so no run of digits can overflow.
            if (x.size() != y.size()) return x.size() < y.size();
            if (x != y) return x < y;
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size()) return j < b.size() && i == a.size();
    // Without this tie-break the search in Contains would take 1 for 01.
    return a < b;
}

}  // namespace

int TableFiles::Gather(Platform& platform, std::string_view directory) {
    directory_ = directory;
    used_ = 0;
    count_ = 0;
    overflowed_ = false;
    struct Visitor final : DirectoryVisitor {
        explicit Visitor(TableFiles& files) : files(files) {}
        void Entry(std::string_view name) override { files.Entry(name); }
        TableFiles& files;
    } visitor(*this);
    // An error does not stop the work below: names received before it are still filtered and
    // sorted.
    const int error = platform.ListDirectory(directory, visitor);
    // Only what a run could open counts: no directory named like a table.
    FormedName path;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count_; ++i) {
        if (path.TryAssign({directory, names_[i]}) &&
            FileExists(platform, path.View()).answer == ProbeAnswer::Readable) {
            // kept never passes i, so no name is overwritten before it is looked at.
            names_[kept++] = names_[i];
        }
    }
    count_ = kept;
    std::sort(names_.begin(), names_.begin() + static_cast<std::ptrdiff_t>(count_), NumbersFirst);
    return error;
}

void TableFiles::Entry(std::string_view name) {
    if (name.size() <= kTableExtension.size() || !name.ends_with(kTableExtension)) return;
    // used_ never exceeds the pool's size, so the subtraction cannot wrap. A shorter name may
    // still fit after one refused.
    if (count_ == names_.size() || name.size() > pool_.size() - used_) {
        overflowed_ = true;
        return;
    }
    std::copy_n(name.data(), name.size(), pool_.data() + used_);
    names_[count_++] = {pool_.data() + used_, name.size()};
    used_ += name.size();
}

bool TableFiles::Contains(std::string_view name) const {
    const auto names = Names();
    return std::binary_search(names.begin(), names.end(), name, NumbersFirst);
}

}  // namespace mirvo

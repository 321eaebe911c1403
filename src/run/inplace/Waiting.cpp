#include "run/inplace/Waiting.h"

#include <algorithm>

namespace mirvo {

namespace {}  // namespace

void Waiting::Start(Platform& platform, HeldDirectories& directories, MadeFiles& made,
                    OutcomeTeller& teller, std::size_t limit) {
    platform_ = &platform;
    directories_ = &directories;
    made_ = &made;
    teller_ = &teller;
    limit_ = std::clamp<std::size_t>(limit, 1, kMaxWaiting);
    count_ = 0;
}

void Waiting::Add() {
    waiting_[count_++].syncError = 0;
    if (count_ >= limit_) PutInPlace();
}

bool Waiting::Holds(const FileFacts& read) const {
    // By all of what the file was when it was read: its inode, freed by a
    // rename of another run's, may be another file's by now.
    for (std::size_t i = 0; i < count_; ++i) {
        if (waiting_[i].read.Is(read)) return true;
    }
    return false;
}

void Waiting::Sync() {
    using Durability = Platform::Durability;
    Platform& platform = *platform_;
    // Of each file system, the first one's answer.
    std::array<Durability, kMaxWaiting> durability{};
    for (std::size_t i = 0; i < count_; ++i) {
        std::size_t first = 0;
        while (waiting_[first].read.device != waiting_[i].read.device) ++first;
        durability[i] =
            first == i ? platform.DurabilityOf(waiting_[i].directory) : durability[first];
    }
    // The writing of every one begins before the first is waited for.
    for (std::size_t i = 0; i < count_; ++i) {
        if (durability[i] == Durability::None) continue;
        platform.BeginSync(waiting_[i].directory, waiting_[i].replacement.View());
    }
    std::array<bool, kMaxWaiting> synced{};
    for (std::size_t i = 0; i < count_; ++i) {
        if (synced[i] || durability[i] == Durability::None) continue;
        const std::uint64_t device = waiting_[i].read.device;
        const bool together = durability[i] == Durability::OneForAll;
        // Those of one file system: each written out, then one sync for all
        // where the file system's journal carries them; a sync each
        // elsewhere.
        std::size_t last = i;
        for (std::size_t j = i; j < count_; ++j) {
            WaitingReplacement& same = waiting_[j];
            if (synced[j] || same.read.device != device) continue;
            const std::string_view entry = same.replacement.View();
            same.syncError = together ? platform.WaitWritten(same.directory, entry)
                                      : platform.SyncEntry(same.directory, entry);
            synced[j] = true;
            last = j;
        }
        if (!together) continue;
        const int error =
            platform.SyncEntry(waiting_[last].directory, waiting_[last].replacement.View());
        for (std::size_t j = i; j <= last; ++j) {
            if (waiting_[j].read.device == device && waiting_[j].syncError == 0) {
                waiting_[j].syncError = error;
            }
        }
    }
}

FileOutcome Waiting::Abandon(const WaitingReplacement& waiting, FileOutcome outcome) {
    if (const int error = platform_->RemoveFile(waiting.directory, waiting.replacement.View());
        error != 0) {
        shown_.TryAssign({waiting.directoryName, waiting.replacement.View()});
        outcome.leftOver = IoFailure{IoOperation::Remove, shown_.View(), error};
    }
    return outcome;
}

FileOutcome Waiting::Place(WaitingReplacement& waiting) {
    Platform& platform = *platform_;
    if (waiting.syncError != 0) {
        return Abandon(waiting, FailedAt(IoOperation::Sync, waiting.name, waiting.syncError));
    }
    // Looked at again after the sync, just before the rename: a writer that
    // wrote meanwhile keeps what it wrote.
    const Result<FileFacts> now = platform.LookAtEntry(waiting.directory, waiting.entry.View());
    if (now.error != 0 || now.value.isLink || !waiting.read.Is(now.value)) {
        return Abandon(waiting, Refused(InPlaceStop::Changed));
    }
    if (const int error =
            platform.MoveOver(waiting.directory, waiting.replacement.View(), waiting.entry.View());
        error != 0) {
        // The file is no longer under its name: its translation stays, and
        // the message says where each is.
        if (error == kFileSetAside) return FailedAt(IoOperation::Replace, waiting.name, error);
        return Abandon(waiting, FailedAt(IoOperation::Replace, waiting.name, error));
    }
    directories_->Renamed(waiting.directory);
    // Known from now on as it is in place.
    const Result<FileFacts> made = platform.LookAtEntry(waiting.directory, waiting.entry.View());
    if (made.error == 0) made_->Add(made.value);
    return {};
}

void Waiting::PutInPlace() {
    if (count_ == 0) return;
    Sync();
    // Counted out first: a line told may not make another wait.
    const std::size_t count = count_;
    count_ = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const FileOutcome outcome = Place(waiting_[i]);
        if (outcome.stop != InPlaceStop::Done || outcome.leftOver) {
            teller_->Tell(waiting_[i].name, outcome);
        }
    }
}

void Waiting::NotSynced(std::string_view directory, int error) {
    teller_->Tell(directory, FailedAt(IoOperation::Sync, directory, error));
}

}  // namespace mirvo

// Replacing a file as a whole: the new content goes to a temporary file beside the old one,
// is flushed to the disk and then renamed over it, so a crash, a full disk or any error half
// way leaves either the old file or the new one, never a mix and never an empty file.
//
//     AtomicReplacement out(path);
//     if (!out.isOpen() || !out.write(bytes) || !out.commit()) -> failed, old file untouched
//
// A path that is a symbolic link replaces the file the link points to, so the link stays.
// The new file keeps the old file's permission bits (0644 for a new file).
//
// A folder may refuse new files (no write permission on it) while the file in it may still be
// written. Given a backup folder, a replacement then rewrites the file in place instead: the
// old content is first copied to "<backup folder>/<file name>.bak" (replaced each time), the
// file is written from its start and cut to its new length at commit. That is not atomic: a
// failure half way copies the backup back into the file, and a crash leaves the backup to
// restore from.
#pragma once

#include <string>
#include <string_view>

namespace telyx {

class AtomicReplacement {
public:
    explicit AtomicReplacement(const std::string& path);
    // With the in-place fallback above; backupFolder is created when the fallback needs it.
    AtomicReplacement(const std::string& path, const std::string& backupFolder);
    ~AtomicReplacement(); // removes the temporary file unless committed
    AtomicReplacement(const AtomicReplacement&) = delete;
    AtomicReplacement& operator=(const AtomicReplacement&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // The temporary file, for writers that need a file name (it may be replaced by such a
    // writer before commit; commit flushes whatever file then has the name).
    const std::string& temporaryPath() const { return tempPath_; }
    const std::string& targetPath() const { return targetPath_; }
    // True when the file is being rewritten in place; backupPath then names the copy of its
    // old content.
    bool inPlace() const { return inPlace_; }
    const std::string& backupPath() const { return backupPath_; }

    // Appends bytes to the temporary file; false after any failed write.
    bool write(std::string_view bytes);
    // Flushes the temporary file and renames it over the target; false leaves the target as
    // it was and removes the temporary file.
    bool commit();

private:
    bool openInPlace(const std::string& backupFolder);
    bool commitInPlace();
    void discard();

    std::string targetPath_;
    std::string tempPath_;
    std::string backupPath_;
    int fd_ = -1;
    int openError_ = 0; // errno of the failed temporary file
    bool inPlace_ = false;
    bool failed_ = false;
    bool committed_ = false;
};

} // namespace telyx

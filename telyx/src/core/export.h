// Export of the report's calls to a comma-separated file, one call per line:
//   YYYYMMDD,HHMMSS,HHMMSS,mark,direction,"number","name","note"
// mark '*' for a call marked for call-back, '-' otherwise; direction 'o' or 'i'; the note in
// the escaped form of the logs. A double quote inside a quoted field is written doubled, so
// spreadsheets read every field back intact. Lines end with CR LF. The file is replaced as a
// whole: a failure leaves the old file as it was.
#pragma once

#include "core/calllog.h"

#include <QString>
#include <span>
#include <string>

namespace telyx {

std::string ExportLine(const CallRecord& call);
void AppendExportLine(std::string& out, const CallRecord& call);

// CannotOpen: no file could be made beside the named one (missing or read-only folder).
// CannotWrite: the file was made but writing, flushing or renaming it failed (a full disk, the
// file-size limit); the old file is left as it was and the temporary file removed.
enum class ExportResult { Written, NoRecords, CannotOpen, CannotWrite };

// Writes the calls, in the order given. With no calls nothing is touched (NoRecords).
ExportResult WriteExportFile(const QString& path, std::span<const CallRecord* const> calls);

} // namespace telyx

#pragma once

#include <QByteArray>
#include <QString>

class QFile;

// Every file the program writes goes through here. No write follows a symbolic link: a link placed where a
// file of the program belongs (by mistake or by someone who wants the program to overwrite its target) is
// replaced or refused, its target never touched. Reads may follow links but take regular files only, so a
// pipe or a device in a file's place can neither hang nor flood the program.
namespace SafeFile {

// Writes a temporary file beside path (created exclusively, never through a link), flushes it to the disk
// and renames it over path. A crash leaves the old or the new content; a link at path is replaced by the
// new file. The mode of a regular file being replaced is kept. False when anything failed; path is then
// left as it was. Writing many files into a few folders, a caller may pass syncFolder false and call
// SyncFolder once per folder afterwards.
bool WriteAtomically(const QString& path, const QByteArray& bytes, bool syncFolder = true);

// Flushes the folder holding path to the disk, so that renames into it survive a crash.
void SyncFolder(const QString& path);

// Removes from folder the temporaries WriteAtomically leaves when the program is killed while writing, once
// they are older than kLeftoverSeconds (a write still running keeps its own). Returns how many went.
inline constexpr int kLeftoverSeconds = 60;
int RemoveLeftovers(const QString& folder);

// Creates path holding bytes when nothing at all is there (not even a dangling link). False when something
// already was or the file could not be made.
bool CreateNew(const QString& path, const QByteArray& bytes);

// Opens path for appending, creating a missing file. Refused for a link and for anything but a regular
// file; the caller then loses what it wanted to write.
bool OpenForAppend(QFile& file, const QString& path);

enum class ReadStatus { Ok, Missing, NotRegular, TooLarge, Failed };
struct ReadResult {
    ReadStatus status = ReadStatus::Failed;
    QByteArray data;
};
// The whole content of a regular file of at most maxSize bytes. Opened without blocking, so a pipe in the
// file's place is reported, not waited on.
ReadResult ReadRegular(const QString& path, qint64 maxSize);

// Renames, failing when the new name is taken (by anything, a dangling link included).
bool RenameNoReplace(const QString& from, const QString& to);

// Moves path out of the way as path + "." + tag, or path + "." + tag + "-2", "-3", ... when that is taken:
// an earlier copy is never overwritten. Returns the new path, empty when it could not be moved.
QString MoveAside(const QString& path, const QString& tag);

// Whether anything is at path, a dangling link included.
bool Exists(const QString& path);

} // namespace SafeFile

#pragma once
// Replacing a file so that it holds either its old or its new content, whatever happens, and
// telling the user why it could not be done in words that say what to do.
#include "Exceptions.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace tavo {

// The name the new content is written under, beside the file, until it replaces it:
// "Comercial.xml" -> "Comercial.xml.quiravel-tmp". Never a name the body's system uses.
QString WriteAsideName(const QString &fileName);

// Writes `bytes` under the write-aside name, flushes them to the disk, renames them over `path`
// and flushes the folder. A symbolic link is written through: its target is replaced, in the
// target's folder, and the link stays. Throws EFileError naming the file and what to do; `path`
// is then as it was.
void ReplaceFileContents(const QString &path, const QByteArray &bytes);

// Receives new content piece by piece; throws EFileError as ReplaceFileContents does.
class ContentSink {
public:
    virtual void write(const char *data, qsizetype size) = 0;

protected:
    ~ContentSink() = default;
};

// As ReplaceFileContents, with the content handed to the sink by `produce` as it is made, so that
// it is never held whole. Whatever `produce` throws removes what was written aside and leaves
// `path` as it was.
void ReplaceFileStreaming(const QString &path, const std::function<void(ContentSink &)> &produce);

// Removes the write-aside files of `names` that an interrupted save left in `folder`;
// touches nothing else.
void RemoveWriteAsideLeftovers(const QString &folder, const QStringList &names);

// Why `path` cannot be opened for reading right now (a file held by another program).
FileProblem ProblemOpening(const QString &path);

namespace testing {
// The next ReplaceFileContents fails at its write as the system fails it with this error
// (errno, or GetLastError on Windows), e.g. a full disk.
void FailNextWrite(int systemError);
// From now on, the folders whose entries are flushed to the disk after a rename are kept,
// in order (Linux), for FoldersFlushed.
void RecordFlushedFolders();
QStringList FoldersFlushed();
} // namespace testing

} // namespace tavo

#include "SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif

namespace tavo {

namespace {

int g_failNextWrite = 0;
bool g_recordFlushes = false;  // for tests only: a save must not grow a list
QStringList g_foldersFlushed;

QString fileName(const QString &path) { return QFileInfo(path).fileName(); }

QString folderName(const QString &path) { return QDir::toNativeSeparators(QFileInfo(path).absolutePath()); }

// `folderOf`: the file whose folder is named, the link's target when the file is reached through one.
[[noreturn]] void writeFailed(const QString &path, FileProblem problem, const QString &systemText,
                              const QString &folderOf = QString())
{
    const QString name = fileName(path);
    const QString folder = folderName(folderOf.isEmpty() ? path : folderOf);
    const QString head = QStringLiteral("Não foi possível gravar o arquivo '%1': ").arg(name);
    const QString retry = QStringLiteral(" Os valores digitados continuam no programa.");
    switch (problem) {
    case FileProblem::DiskFull:
        throw EFileError(head + QStringLiteral("não há espaço livre no disco. Libere espaço e grave novamente (Gravar, Ctrl + G).")
                             + retry,
                         problem);
    case FileProblem::ReadOnly:
        throw EFileError(head + QStringLiteral("o arquivo é somente leitura. Desmarque \"Somente leitura\" nas propriedades do "
                                               "arquivo e grave novamente (Gravar, Ctrl + G).")
                             + retry,
                         problem);
    case FileProblem::NoPermission:
        throw EFileError(head + QStringLiteral("não é possível gravar na pasta \"%1\" (sem permissão, ou protegida contra "
                                               "gravação). Copie a pasta da proposta para um local onde possa gravar, como "
                                               "Documentos, e abra o programa de lá.")
                                    .arg(folder),
                         problem);
    case FileProblem::ReadOnlyDisk:
        throw EFileError(head + QStringLiteral("a unidade da pasta \"%1\" é somente leitura (um pen drive travado, ou um "
                                               "disco protegido contra gravação), e nenhum arquivo pode ser gravado nela. "
                                               "Copie a pasta da proposta para um local onde possa gravar, como Documentos, "
                                               "e abra o programa de lá.")
                                    .arg(folder)
                             + retry,
                         problem);
    case FileProblem::InUse:
        throw EFileError(head + QStringLiteral("o arquivo está aberto em outro programa. Feche esse programa e grave novamente "
                                               "(Gravar, Ctrl + G).")
                             + retry,
                         problem);
    case FileProblem::Other:
        break;
    }
    throw EFileError(head + systemText, problem);
}

#ifdef Q_OS_WIN

std::wstring native(const QString &path) { return QDir::toNativeSeparators(path).toStdWString(); }

QString systemText(DWORD error)
{
    wchar_t *buffer = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, error, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    QString text = n ? QString::fromWCharArray(buffer, int(n)).trimmed() : QStringLiteral("erro %1").arg(error);
    LocalFree(buffer);
    return text;
}

// Another handle without delete sharing is what stops a replace.
bool heldByAnother(const QString &path)
{
    const HANDLE h = CreateFileW(native(path).c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION || GetLastError() == ERROR_LOCK_VIOLATION;
    CloseHandle(h);
    return false;
}

bool readOnlyAttribute(const QString &path)
{
    const DWORD attributes = GetFileAttributesW(native(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

FileProblem classify(DWORD error, const QString &path)
{
    switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return FileProblem::DiskFull;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
        return FileProblem::InUse;
    case ERROR_WRITE_PROTECT:
        return FileProblem::ReadOnlyDisk;
    case ERROR_ACCESS_DENIED:
        if (readOnlyAttribute(path))
            return FileProblem::ReadOnly;
        if (heldByAnother(path))
            return FileProblem::InUse;
        return FileProblem::NoPermission;
    default:
        return FileProblem::Other;
    }
}

// The new content under the write-aside name until commit() renames it over the file; abandoned
// (destroyed before commit) it is removed, and the file is as it was.
class AsideFile : public ContentSink {
public:
    AsideFile(const QString &path, const QString &target, const QString &aside)
        : m_path(path), m_targetPath(target), m_target(native(target)), m_temp(native(aside))
    {
        m_h = CreateFileW(m_temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (m_h == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            // The folder refuses a new file: that is the folder's doing, not the proposal file's.
            if (error == ERROR_ACCESS_DENIED)
                writeFailed(m_path, FileProblem::NoPermission, systemText(error), m_targetPath);
            fail(error);
        }
        m_created = true;
    }
    ~AsideFile()
    {
        if (m_h != INVALID_HANDLE_VALUE)
            CloseHandle(m_h);
        if (m_created)
            DeleteFileW(m_temp.c_str());
    }
    void write(const char *data, qsizetype size) override
    {
        qint64 left = size;
        while (left > 0) {
            DWORD written = 0;
            const DWORD chunk = DWORD(qMin<qint64>(left, 1 << 24));
            if (g_failNextWrite) {
                const DWORD error = DWORD(g_failNextWrite);
                g_failNextWrite = 0;
                fail(error);
            }
            if (!WriteFile(m_h, data, chunk, &written, nullptr) || written == 0)
                fail(GetLastError());
            data += written;
            left -= written;
        }
    }
    void commit()
    {
        if (!FlushFileBuffers(m_h))
            fail(GetLastError());
        CloseHandle(m_h);
        m_h = INVALID_HANDLE_VALUE;
        if (!MoveFileExW(m_temp.c_str(), m_target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            fail(GetLastError());
        m_created = false;
    }

private:
    [[noreturn]] void fail(DWORD error)
    {
        if (m_h != INVALID_HANDLE_VALUE) {
            CloseHandle(m_h);
            m_h = INVALID_HANDLE_VALUE;
        }
        if (m_created) {
            DeleteFileW(m_temp.c_str());
            m_created = false;
        }
        writeFailed(m_path, classify(error, m_targetPath), systemText(error), m_targetPath);
    }
    QString m_path, m_targetPath;
    std::wstring m_target, m_temp;
    HANDLE m_h = INVALID_HANDLE_VALUE;
    bool m_created = false;
};

#else

FileProblem classify(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return FileProblem::DiskFull;
    case EACCES:
    case EPERM:
        return FileProblem::NoPermission;
    case EROFS:
        return FileProblem::ReadOnlyDisk;
    case ETXTBSY:
        return FileProblem::InUse;
    default:
        return FileProblem::Other;
    }
}

// The new content under the write-aside name until commit() renames it over the file; abandoned
// (destroyed before commit) it is removed, and the file is as it was.
class AsideFile : public ContentSink {
public:
    AsideFile(const QString &path, const QString &target, const QString &aside)
        : m_path(path), m_targetPath(target), m_target(QFile::encodeName(target)), m_temp(QFile::encodeName(aside))
    {
        struct stat old;
        const bool exists = ::stat(m_target.constData(), &old) == 0;
        // A name left behind is ours: start it afresh, and never through a link planted there.
        ::unlink(m_temp.constData());
        m_fd = ::open(m_temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (m_fd < 0)
            fail(errno);
        m_created = true;
        if (exists)
            ::fchmod(m_fd, old.st_mode & 07777);
    }
    ~AsideFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_created)
            ::unlink(m_temp.constData());
    }
    void write(const char *data, qsizetype size) override
    {
        qint64 left = size;
        while (left > 0) {
            if (g_failNextWrite) {
                const int error = g_failNextWrite;
                g_failNextWrite = 0;
                fail(error);
            }
            const ssize_t n = ::write(m_fd, data, size_t(qMin<qint64>(left, 1 << 24)));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                fail(n < 0 ? errno : ENOSPC);
            data += n;
            left -= n;
        }
#ifdef __linux__
        // The disk starts on these bytes now, while the rest is still being made: the flush
        // before the rename then waits for less. Only a hint; the flush reports what fails.
        ::sync_file_range(m_fd, m_written, size, SYNC_FILE_RANGE_WRITE);
        m_written += size;
#endif
    }
    void commit()
    {
        if (::fdatasync(m_fd) != 0)
            fail(errno);
        // Some file systems report a full disk only here.
        const int closed = ::close(m_fd);
        m_fd = -1;
        if (closed != 0)
            fail(errno);
        if (::rename(m_temp.constData(), m_target.constData()) != 0)
            fail(errno);
        m_created = false;
        // The rename is in the folder's own blocks: until they reach the disk, a power cut can
        // bring the old content back after the save was reported done.
        const QString folder = QFileInfo(m_targetPath).absolutePath();
        const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0)
            fail(errno);
        const int synced = ::fsync(dir);
        const int error = errno;
        ::close(dir);
        // Some file systems cannot flush a folder (EINVAL): the rename is then as durable as they make it.
        if (synced != 0 && error != EINVAL)
            fail(error);
        if (g_recordFlushes)
            g_foldersFlushed.append(folder);
    }

private:
    [[noreturn]] void fail(int error)
    {
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
        if (m_created) {
            ::unlink(m_temp.constData());
            m_created = false;
        }
        writeFailed(m_path, classify(error), QString::fromLocal8Bit(std::strerror(error)), m_targetPath);
    }
    QString m_path, m_targetPath;
    QByteArray m_target, m_temp;
    int m_fd = -1;
    bool m_created = false;
    off_t m_written = 0;
};

#endif

} // namespace

QString WriteAsideName(const QString &fileName) { return fileName + QStringLiteral(".quiravel-tmp"); }

namespace {

#ifdef Q_OS_WIN
// The file a symbolic link (or a junction's file) leads to; the path itself when it is no link.
QString linkTarget(const QString &path, bool &dangling)
{
    dangling = false;
    const DWORD attributes = GetFileAttributesW(native(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return path;
    const HANDLE h = CreateFileW(native(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        dangling = true;
        return QFileInfo(path).symLinkTarget();
    }
    wchar_t buffer[32768];
    const DWORD n = GetFinalPathNameByHandleW(h, buffer, DWORD(std::size(buffer)), FILE_NAME_NORMALIZED);
    CloseHandle(h);
    if (n == 0 || n >= std::size(buffer))
        return path;
    QString target = QString::fromWCharArray(buffer, int(n));
    if (target.startsWith(QLatin1String("\\\\?\\UNC\\")))
        target = QStringLiteral("\\\\") + target.mid(8);
    else if (target.startsWith(QLatin1String("\\\\?\\")))
        target = target.mid(4);
    return QDir::fromNativeSeparators(target);
}
#else
QString linkTarget(const QString &path, bool &dangling)
{
    dangling = false;
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    const QString target = info.canonicalFilePath();
    if (target.isEmpty()) {
        dangling = true;
        return info.symLinkTarget();
    }
    return target;
}

// The mount holding `folder` is read-only: no permission a user can change would help.
bool onReadOnlyDisk(const QString &folder)
{
    struct statvfs fs;
    return ::statvfs(QFile::encodeName(folder).constData(), &fs) == 0 && (fs.f_flag & ST_RDONLY);
}
#endif

// What a replace of `path` writes: the file itself, or the file its link leads to, whose own
// folder holds the write-aside name so that the rename stays within one folder and the link stays
// a link.
struct Replace {
    QString target, aside;
};

Replace checkedReplace(const QString &path)
{
    bool dangling = false;
    const QString target = linkTarget(path, dangling);
    if (dangling)
        throw EFileError(QStringLiteral("Não foi possível gravar o arquivo '%1': ele é um atalho (link simbólico) para "
                                        "\"%2\", que não existe. Coloque o arquivo da proposta no lugar do atalho e abra o "
                                        "programa novamente. Os valores digitados continuam no programa.")
                             .arg(fileName(path), QDir::toNativeSeparators(target)));
    const QFileInfo info(target);
    // A replace by rename is allowed even for a read-only file on some systems; the
    // attribute must stop the write as it stops every other program. A file on a disk
    // mounted read-only is not writable either: only then is the disk asked (a file not
    // there yet meets EROFS when its write-aside file is made).
    if (info.exists() && (!info.isWritable() || !(info.permissions() & QFileDevice::WriteOwner))) {
#ifndef Q_OS_WIN
        if (onReadOnlyDisk(info.absolutePath()))
            writeFailed(path, FileProblem::ReadOnlyDisk, QString(), target);
#endif
        writeFailed(path, FileProblem::ReadOnly, QString(), target);
    }
    return {target, QDir(info.absolutePath()).filePath(WriteAsideName(info.fileName()))};
}

} // namespace

void ReplaceFileContents(const QString &path, const QByteArray &bytes)
{
    const Replace r = checkedReplace(path);
    AsideFile file(path, r.target, r.aside);
    file.write(bytes.constData(), bytes.size());
    file.commit();
}

void ReplaceFileStreaming(const QString &path, const std::function<void(ContentSink &)> &produce)
{
    const Replace r = checkedReplace(path);
    AsideFile file(path, r.target, r.aside);
    produce(file);
    file.commit();
}

void RemoveWriteAsideLeftovers(const QString &folder, const QStringList &names)
{
    const QDir dir(folder);
    for (const QString &name : names) {
        QStringList asides{dir.filePath(WriteAsideName(name))};
        // A file written through its link was written aside beside its target.
        bool dangling = false;
        const QString target = linkTarget(dir.filePath(name), dangling);
        if (!dangling && target != dir.filePath(name))
            asides << QDir(QFileInfo(target).absolutePath()).filePath(WriteAsideName(QFileInfo(target).fileName()));
        for (const QString &aside : std::as_const(asides)) {
            const QFileInfo leftover(aside);
            if (leftover.isFile() && !leftover.isSymLink())
                QFile::remove(leftover.filePath());
        }
    }
}

FileProblem ProblemOpening(const QString &path)
{
#ifdef Q_OS_WIN
    const HANDLE h = CreateFileW(native(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return FileProblem::Other;
    }
    const DWORD error = GetLastError();
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ? FileProblem::InUse : FileProblem::Other;
#else
    Q_UNUSED(path);
    return FileProblem::Other;
#endif
}

namespace testing {
void FailNextWrite(int systemError) { g_failNextWrite = systemError; }
void RecordFlushedFolders() { g_recordFlushes = true; }
QStringList FoldersFlushed() { return g_foldersFlushed; }
} // namespace testing

} // namespace tavo

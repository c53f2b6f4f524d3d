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
#include <unistd.h>
#endif

namespace tavo {

namespace {

int g_failNextWrite = 0;

QString fileName(const QString &path) { return QFileInfo(path).fileName(); }

QString folderName(const QString &path) { return QDir::toNativeSeparators(QFileInfo(path).absolutePath()); }

[[noreturn]] void writeFailed(const QString &path, FileProblem problem, const QString &systemText)
{
    const QString name = fileName(path);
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
                                    .arg(folderName(path)),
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
        return FileProblem::NoPermission;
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
    AsideFile(const QString &path, const QString &aside) : m_path(path), m_target(native(path)), m_temp(native(aside))
    {
        m_h = CreateFileW(m_temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (m_h == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            // The folder refuses a new file: that is the folder's doing, not the proposal file's.
            fail(error == ERROR_ACCESS_DENIED ? DWORD(ERROR_WRITE_PROTECT) : error);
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
        writeFailed(m_path, classify(error, m_path), systemText(error));
    }
    QString m_path;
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
    case EROFS:
        return FileProblem::NoPermission;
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
    AsideFile(const QString &path, const QString &aside)
        : m_path(path), m_target(QFile::encodeName(path)), m_temp(QFile::encodeName(aside))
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
        writeFailed(m_path, classify(error), QString::fromLocal8Bit(std::strerror(error)));
    }
    QString m_path;
    QByteArray m_target, m_temp;
    int m_fd = -1;
    bool m_created = false;
    off_t m_written = 0;
};

#endif

} // namespace

QString WriteAsideName(const QString &fileName) { return fileName + QStringLiteral(".quiravel-tmp"); }

namespace {

QString checkedAside(const QString &path)
{
    const QFileInfo info(path);
    // A replace by rename is allowed even for a read-only file on some systems; the
    // attribute must stop the write as it stops every other program.
    if (info.exists() && (!info.isWritable() || !(info.permissions() & QFileDevice::WriteOwner)))
        writeFailed(path, FileProblem::ReadOnly, QString());
    return QDir(info.absolutePath()).filePath(WriteAsideName(info.fileName()));
}

} // namespace

void ReplaceFileContents(const QString &path, const QByteArray &bytes)
{
    AsideFile file(path, checkedAside(path));
    file.write(bytes.constData(), bytes.size());
    file.commit();
}

void ReplaceFileStreaming(const QString &path, const std::function<void(ContentSink &)> &produce)
{
    AsideFile file(path, checkedAside(path));
    produce(file);
    file.commit();
}

void RemoveWriteAsideLeftovers(const QString &folder, const QStringList &names)
{
    const QDir dir(folder);
    for (const QString &name : names) {
        const QFileInfo leftover(dir.filePath(WriteAsideName(name)));
        if (leftover.isFile() && !leftover.isSymLink())
            QFile::remove(leftover.filePath());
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
} // namespace testing

} // namespace tavo

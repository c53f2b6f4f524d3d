// What Windows shows of the built Quiravel.exe (Explorer, the task bar, Properties →
// Details) comes from its resources: the icon in every size, the version block in
// Portuguese with the project's version, and the manifest that makes the program
// aware of each monitor's scale.
#include <QDir>
#include <QFileInfo>
#include <QtTest>

#include <windows.h>

#include <string>

namespace {

// The build's path, on the drive the build folder is on.
const wchar_t *exePath()
{
    static const std::wstring path =
        QDir::toNativeSeparators(QFileInfo(QStringLiteral(QUIRAVEL_EXE)).absoluteFilePath()).toStdWString();
    return path.c_str();
}

struct Module {
    HMODULE handle;
    Module() : handle(LoadLibraryExW(exePath(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
    ~Module()
    {
        if (handle)
            FreeLibrary(handle);
    }
    QByteArray resource(LPCWSTR name, LPCWSTR type) const
    {
        HRSRC info = FindResourceW(handle, name, type);
        HGLOBAL data = info ? LoadResource(handle, info) : nullptr;
        const void *bytes = data ? LockResource(data) : nullptr;
        return bytes ? QByteArray(static_cast<const char *>(bytes), int(SizeofResource(handle, info))) : QByteArray();
    }
};

#pragma pack(push, 2)
struct GroupIconEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

// A value of the Portuguese (Brazil), Unicode string table; null when it is absent.
QString versionValue(const QByteArray &block, const char *name)
{
    void *value = nullptr;
    UINT length = 0;
    const std::wstring key = L"\\StringFileInfo\\041604B0\\" + QString::fromLatin1(name).toStdWString();
    if (!VerQueryValueW(block.constData(), key.c_str(), &value, &length) || !value)
        return QString();
    return QString::fromWCharArray(static_cast<const wchar_t *>(value)).left(int(length)).section(QChar(0), 0, 0);
}

} // namespace

class TestExecutable : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(Module().handle, "Quiravel.exe " QUIRAVEL_EXE " does not open"); }

    void theIconGroupHoldsEverySize()
    {
        Module exe;
        const QByteArray group = exe.resource(MAKEINTRESOURCEW(1), RT_GROUP_ICON);
        QVERIFY2(group.size() >= 6, "no icon group 1");
        const WORD count = *reinterpret_cast<const WORD *>(group.constData() + 4);
        QCOMPARE(group.size(), int(6 + count * sizeof(GroupIconEntry)));
        QList<int> sizes;
        for (WORD i = 0; i < count; ++i) {
            GroupIconEntry entry;
            memcpy(&entry, group.constData() + 6 + i * sizeof(GroupIconEntry), sizeof entry);
            sizes.append(entry.width ? entry.width : 256);
            QCOMPARE(int(entry.bitCount), 32);
            // Each image of the group is there, as large as the group says.
            QCOMPARE(exe.resource(MAKEINTRESOURCEW(entry.id), RT_ICON).size(), int(entry.bytes));
        }
        std::sort(sizes.begin(), sizes.end());
        QCOMPARE(sizes, (QList<int>{16, 24, 32, 48, 256}));
        // Windows makes an icon of it at the task bar's size.
        HICON icon = static_cast<HICON>(LoadImageW(exe.handle, MAKEINTRESOURCEW(1), IMAGE_ICON, 32, 32, 0));
        QVERIFY(icon);
        DestroyIcon(icon);
    }

    void theVersionBlockNamesTheProgram()
    {
        const DWORD size = GetFileVersionInfoSizeW(exePath(), nullptr);
        QVERIFY2(size > 0, "no version block");
        QByteArray block(int(size), '\0');
        QVERIFY(GetFileVersionInfoW(exePath(), 0, size, block.data()));
        VS_FIXEDFILEINFO *fixed = nullptr;
        UINT length = 0;
        QVERIFY(VerQueryValueW(block.constData(), L"\\", reinterpret_cast<void **>(&fixed), &length) && fixed);
        QCOMPARE(fixed->dwSignature, DWORD(0xFEEF04BD));
        const QString fixedVersion = QStringLiteral("%1.%2.%3.%4")
                                         .arg(HIWORD(fixed->dwFileVersionMS))
                                         .arg(LOWORD(fixed->dwFileVersionMS))
                                         .arg(HIWORD(fixed->dwFileVersionLS))
                                         .arg(LOWORD(fixed->dwFileVersionLS));
        QVERIFY2(fixedVersion.startsWith(QStringLiteral(QUIRAVEL_VERSION ".")), qPrintable(fixedVersion));
        QCOMPARE(versionValue(block, "ProductName"), QStringLiteral("Quiravel"));
        QCOMPARE(versionValue(block, "ProductVersion"), QStringLiteral(QUIRAVEL_VERSION));
        QCOMPARE(versionValue(block, "FileVersion"), fixedVersion);
        QCOMPARE(versionValue(block, "FileDescription"), QStringLiteral("Quiravel - proposta do fornecedor para licitação"));
        QCOMPARE(versionValue(block, "OriginalFilename"), QStringLiteral("Quiravel.exe"));
        // The body that hands the program out is not its maker.
        QVERIFY(versionValue(block, "CompanyName").isNull());
    }

    void theManifestAsksForEachMonitorsScale()
    {
        const QByteArray manifest = Module().resource(MAKEINTRESOURCEW(1), RT_MANIFEST);
        QVERIFY2(!manifest.isEmpty(), "no manifest");
        QVERIFY(manifest.contains("<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2"));
        QVERIFY(manifest.contains(">true/pm</dpiAware>"));
        QVERIFY(manifest.contains("<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"));   // Windows 10 and 11
        QVERIFY(manifest.contains("level=\"asInvoker\""));
    }
};

QTEST_GUILESS_MAIN(TestExecutable)
#include "tst_executable.moc"

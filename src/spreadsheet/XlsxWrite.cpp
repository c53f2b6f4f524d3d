/*
 * Builds a one-sheet workbook with libxlsxwriter in a side file, then turns that file into the
 * final one. WriteXlsx sets up the column formats first, since the cells reuse them, then writes
 * cells, validations and protection; closing the workbook is what puts it on disk. The side file
 * is then read back whole, passed through nameThisProgram in memory, rewritten and renamed to the
 * wanted path. Failures go through failed, whose message names the wanted file and not the side
 * file.
 */
#include "XlsxWrite.h"
#include "ZipMemory.h"

#include "data/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unzip.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <cstring>
#include <memory>

namespace tavo::sheet {

namespace {

// Deleter for the early throws: workbook_close also frees the workbook with its sheets and
// formats, and its result is dropped here.
struct WorkbookCloser {
    void operator()(lxw_workbook *wb) const { workbook_close(wb); }
};

[[noreturn]] void failed(const QString &path, const QString &why)
{
    throw EFileError(QStringLiteral("Não foi possível gravar a planilha '%1': %2").arg(QFileInfo(path).fileName(), why));
}

// The library takes names as UTF-8: on Windows it opens them as UTF-16 (built so), within
// the classic limit of a path's length.
QByteArray libraryPath(const QString &path)
{
#ifdef Q_OS_WIN
    // An empty result means "too long". The side file's suffix counts too: it adds 13 characters,
    // so a path of 246 passes as 259 and one of 247 is turned away.
    const QString native = QDir::toNativeSeparators(path);
    return native.size() < 260 ? native.toUtf8() : QByteArray();
#else
    return QFile::encodeName(path);
#endif
}

QString libraryError(lxw_error error) { return QString::fromUtf8(lxw_strerror(error)); }

// The library names another product as the workbook's application (docProps/app.xml): the
// package is copied entry by entry, unchanged and still compressed, with that entry written
// anew. False when the package cannot be copied.
bool nameThisProgram(QByteArray &package)
{
    ZipMemory in{&package};
    zlib_filefunc64_def inIo = ZipMemoryFunctions(in);
    unzFile from = unzOpen2_64("", &inIo);
    if (!from)
        return false;
    QByteArray copy;
    ZipMemory out{&copy, true};
    zlib_filefunc64_def outIo = ZipMemoryFunctions(out);
    zipFile to = zipOpen2_64("", APPEND_STATUS_CREATE, nullptr, &outIo);
    bool ok = to != nullptr;
    for (int more = unzGoToFirstFile(from); ok && more == UNZ_OK; more = unzGoToNextFile(from)) {
        unz_file_info64 info{};
        char name[256];
        ok = unzGetCurrentFileInfo64(from, &info, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK;
        zip_fileinfo zi{};
        zi.dosDate = info.dosDate;
        zi.internal_fa = info.internal_fa;
        zi.external_fa = info.external_fa;
        const bool app = std::strcmp(name, "docProps/app.xml") == 0;
        int method = 0, level = 0;
        // The last argument chooses raw reading: 1 hands over the entry still compressed, 0
        // inflates it, which app.xml needs for its text to be replaced. The buffer below is sized
        // to match.
        ok = ok && unzOpenCurrentFile2(from, &method, &level, app ? 0 : 1) == UNZ_OK;
        QByteArray data(qsizetype(app ? info.uncompressed_size : info.compressed_size), Qt::Uninitialized);
        ok = ok && unzReadCurrentFile(from, data.data(), unsigned(data.size())) == int(data.size());
        unzCloseCurrentFile(from);
        if (!ok)
            break;
        if (app) {
            data.replace("<Application>Microsoft Excel</Application>", "<Application>Quiravel</Application>");
            ok = zipOpenNewFileInZip64(to, name, &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0) == ZIP_OK
                 && zipWriteInFileInZip(to, data.constData(), unsigned(data.size())) == ZIP_OK && zipCloseFileInZip(to) == ZIP_OK;
        } else {
            // In raw mode minizip cannot work out the original length and checksum from the
            // compressed bytes, so the close takes both from the source entry.
            ok = zipOpenNewFileInZip2_64(to, name, &zi, nullptr, 0, nullptr, 0, nullptr, method, level, 1, 0) == ZIP_OK
                 && zipWriteInFileInZip(to, data.constData(), unsigned(data.size())) == ZIP_OK
                 && zipCloseFileInZipRaw64(to, info.uncompressed_size, info.crc) == ZIP_OK;
        }
    }
    unzClose(from);
    // zipClose writes the central directory, without which the copy is no readable package. It
    // stands left of && so that it also runs, and frees the handle, after a failure.
    if (to)
        ok = zipClose(to, nullptr) == ZIP_OK && ok;
    if (ok)
        package = copy;
    return ok;
}

} // namespace

QString CellName(int row, int column)
{
    QString letters;
    // Letters come from last to first, in a base 26 without a zero, hence the c - 1. Column 27
    // starts with c = 28: 27 % 26 = 1 gives B, then c = 1 gives A, so its first row is "AB1".
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row + 1);
}

void WriteXlsx(const QString &path, const Sheet &sheet)
{
    // Written aside and renamed, so that a failure never leaves half a workbook under the name.
    const QString aside = path + QStringLiteral(".quiravel-tmp");
    QFile::remove(aside);
    const QByteArray asideName = libraryPath(aside);
    if (asideName.isEmpty())
        failed(path, QStringLiteral("o caminho da pasta é longo demais; escolha uma pasta mais perto da raiz do disco."));
    lxw_workbook *raw = workbook_new(asideName.constData());
    if (!raw)
        failed(path, QStringLiteral("a pasta não aceita o arquivo."));
    std::unique_ptr<lxw_workbook, WorkbookCloser> wb(raw);
    // The properties name this program as the workbook's author.
    const QByteArray program = QStringLiteral("Quiravel").toUtf8();
    lxw_doc_properties properties{};
    properties.author = const_cast<char *>(program.constData());
    properties.comments = const_cast<char *>(program.constData());
    workbook_set_properties(wb.get(), &properties);
    // The library returns null for a name it refuses, such as one of more than 31 characters.
    lxw_worksheet *ws = workbook_add_worksheet(wb.get(), sheet.name.toUtf8().constData());
    if (!ws)
        failed(path, QStringLiteral("nome de planilha inválido."));

    lxw_format *header = workbook_add_format(wb.get());
    format_set_bold(header);
    format_set_text_wrap(header);
    format_set_align(header, LXW_ALIGN_VERTICAL_TOP);
    format_set_bg_color(header, 0xD9D9D9);
    format_set_border(header, LXW_BORDER_THIN);

    QList<lxw_format *> formats;
    for (int c = 0; c < sheet.columns.size(); ++c) {
        const Column &col = sheet.columns[c];
        lxw_format *f = workbook_add_format(wb.get());
        format_set_align(f, LXW_ALIGN_VERTICAL_TOP);
        if (col.wrap)
            format_set_text_wrap(f);
        if (!col.numberFormat.isEmpty())
            format_set_num_format(f, col.numberFormat.toUtf8().constData());
        if (col.editable) {
            format_set_unlocked(f);
            format_set_bg_color(f, 0xFFF2CC);
        }
        formats << f;
        // The column's format also covers cells that are never written, so an editable column
        // stays unlocked below the last row.
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), col.width, f);
        worksheet_write_string(ws, 0, lxw_col_t(c), col.title.toUtf8().constData(), header);
    }

    for (int r = 0; r < sheet.rows.size(); ++r) {
        const QVector<Cell> &cells = sheet.rows[r];
        const lxw_row_t row = lxw_row_t(r + 1);
        // Cells beyond the last column are dropped, as they have no format; a short row just ends
        // early.
        for (int c = 0; c < cells.size() && c < sheet.columns.size(); ++c) {
            const Cell &cell = cells[c];
            lxw_format *f = formats[c];
            lxw_error e = LXW_NO_ERROR;
            if (const double *v = std::get_if<double>(&cell))
                e = worksheet_write_number(ws, row, lxw_col_t(c), *v, f);
            else if (const QString *s = std::get_if<QString>(&cell))
                e = worksheet_write_string(ws, row, lxw_col_t(c), s->toUtf8().constData(), f);
            else if (const Formula *fm = std::get_if<Formula>(&cell))
                e = worksheet_write_formula_num(ws, row, lxw_col_t(c), fm->text.toUtf8().constData(), f, fm->result);
            else
                e = worksheet_write_blank(ws, row, lxw_col_t(c), f);
            if (e != LXW_NO_ERROR)
                failed(path, libraryError(e));
        }
    }

    for (int c = 0; c < sheet.columns.size(); ++c) {
        const Column &col = sheet.columns[c];
        // Without rows the range below would end at row 0, above its start at row 1.
        if (col.validation.isEmpty() || sheet.rows.isEmpty())
            continue;
        // The formula is written for the first data cell and the spreadsheet shifts it for the
        // rows below: in column 5, "{}>=0" becomes "F2>=0", then F3 and so on.
        const QByteArray formula = QString(col.validation).replace(QStringLiteral("{}"), CellName(1, c)).toUtf8();
        const QByteArray title = col.validationTitle.toUtf8(), message = col.validationMessage.toUtf8();
        lxw_data_validation v{};
        v.validate = LXW_VALIDATION_TYPE_CUSTOM_FORMULA;
        v.value_formula = const_cast<char *>(formula.constData());
        v.error_title = const_cast<char *>(title.constData());
        v.error_message = const_cast<char *>(message.constData());
        v.error_type = LXW_VALIDATION_ERROR_TYPE_STOP;
        v.ignore_blank = LXW_VALIDATION_ON;
        const lxw_error e = worksheet_data_validation_range(ws, 1, lxw_col_t(c), lxw_row_t(sheet.rows.size()), lxw_col_t(c), &v);
        if (e != LXW_NO_ERROR)
            failed(path, libraryError(e));
    }

    worksheet_freeze_panes(ws, 1, 0);
    lxw_protection protection{};
    protection.format_columns = LXW_TRUE;   // widths may be changed
    protection.format_rows = LXW_TRUE;
    protection.autofilter = LXW_TRUE;
    protection.sort = LXW_FALSE;
    // Cells are locked by default, so protection leaves only the columns unlocked above open to
    // typing; the titles stay locked.
    worksheet_protect(ws, nullptr, &protection);

    // workbook_close frees the workbook even when it fails, so the pointer is released first;
    // otherwise the deleter would close it a second time.
    const lxw_error closed = workbook_close(wb.release());
    if (closed != LXW_NO_ERROR) {
        QFile::remove(aside);
        failed(path, libraryError(closed));
    }
    {
        QFile written(aside);
        QByteArray package;
        if (written.open(QIODevice::ReadOnly))
            package = written.readAll();
        written.close();
        // The side file is truncated only once the new package is complete in memory. The flush
        // brings out write errors that would otherwise surface after the check.
        if (package.isEmpty() || !nameThisProgram(package) || !written.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || written.write(package) != package.size() || !written.flush()) {
            written.close();
            QFile::remove(aside);
            failed(path, QStringLiteral("a pasta não aceita o arquivo."));
        }
    }
    // QFile::rename does not replace an existing file, so the old one has to go first. If it
    // cannot be removed, the rename fails and is reported.
    QFile::remove(path);
    if (!QFile::rename(aside, path)) {
        QFile::remove(aside);
        failed(path, QStringLiteral("o arquivo está aberto em outro programa ou a pasta não aceita gravação."));
    }
}

} // namespace tavo::sheet

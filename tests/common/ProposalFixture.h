#pragma once
// Small proposal folders for tests: packets written from rows given as field maps.
#include "data/Proposal.h"

#include <QTemporaryDir>
#include <QVariantMap>

namespace fixture {

// Writes a packet of `fields` with one row per map (missing fields are null), no pending changes.
void WritePacket(const QString &path, const QList<tavo::FieldDef> &fields, const QList<QVariantMap> &rows);

// Commercial items: lote/ordem/description/quantity, plus whatever `extra` sets.
QVariantMap Item(int lote, int ordem, const QString &desc, double qtd = 1, const QVariantMap &extra = {});
// Technical options.
QVariantMap Option(int lote, int ordem, int grupo, int item, int pontuacao, const QString &marcada = QStringLiteral("N"),
                   const QVariantMap &extra = {});

// A valid supplier identification for the first item.
QVariantMap Supplier(const QString &tipo = QStringLiteral("J"), const QString &numero = QStringLiteral("11222333000181"));

// Fills the supplier header (`QCabecalho`, open, one row) as a company would before
// printing the example folder's proposals, and posts it.
void IdentifyExampleSupplier(tavo::RecordSet &cabecalho, const QDate &date);

QByteArray ReadAll(const QString &path);

// The error the system gives a write on a full disk (errno, or GetLastError on Windows).
int DiskFullError();

struct Folder {
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }
    void comercial(const QList<QVariantMap> &rows, const QString &name = tavo::files::Comercial) const
    {
        WritePacket(path(name), tavo::ComercialFields(), rows);
    }
    void tecnica(const QList<QVariantMap> &rows) const { WritePacket(path(tavo::files::Tecnica), tavo::TecnicaFields(), rows); }
};

} // namespace fixture

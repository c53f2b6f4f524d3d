/*
 * Takes a signed PDF apart and checks its signature using only Qt and OpenSSL. read works from the
 * last /ByteRange: it joins the two ranges and decodes the hex string between them into the CMS.
 * verifyCms then needs those two byte arrays and the root in DER, while signedAttributeNames needs
 * the CMS alone; both parse it afresh. Failures come back as text, from read through why and from
 * verifyCms as its result.
 */
#include "SignedPdf.h"

#include <QRegularExpression>
#include <QStringList>

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/x509.h>

namespace testcerts {

bool SignedPdf::read(const QByteArray &pdf, QString *why)
{
    const qsizetype at = pdf.lastIndexOf("/ByteRange");
    if (at < 0) {
        *why = QStringLiteral("no /ByteRange");
        return false;
    }
    const qsizetype dictStart = pdf.lastIndexOf("<<", at);
    const qsizetype dictEnd = pdf.indexOf(">>", pdf.indexOf("/Contents", at));
    dictionary = pdf.mid(dictStart, dictEnd - dictStart + 2);
    static const QRegularExpression re(QStringLiteral("/ByteRange\\s*\\[\\s*(\\d+)\\s+(\\d+)\\s+(\\d+)\\s+(\\d+)\\s*\\]"));
    // Four numbers must fit within 80 bytes of the key. Latin-1 maps each byte to one character,
    // so binary data nearby does no harm.
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(pdf.mid(at, 80)));
    if (!m.hasMatch()) {
        *why = QStringLiteral("bad /ByteRange");
        return false;
    }
    byteRange.clear();
    for (int i = 1; i <= 4; ++i)
        byteRange.append(m.captured(i).toLongLong());
    // The numbers are offset, length, offset, length: [0 100 300 50] joins bytes 0-99 and 300-349
    // and leaves the hole 100-299. The hole's start is taken as the first length, which holds when
    // the first offset is 0.
    signedBytes = pdf.mid(byteRange[0], byteRange[1]) + pdf.mid(byteRange[2], byteRange[3]);
    const QByteArray hole = pdf.mid(byteRange[1], byteRange[2] - byteRange[1]);
    if (!hole.startsWith('<') || !hole.endsWith('>')) {
        *why = QStringLiteral("the range's hole is not the hex string");
        return false;
    }
    cms = QByteArray::fromHex(hole.mid(1, hole.size() - 2));
    // The DER's own length tells where the padding starts.
    const auto *p = reinterpret_cast<const unsigned char *>(cms.constData());
    CMS_ContentInfo *ci = d2i_CMS_ContentInfo(nullptr, &p, long(cms.size()));
    if (!ci) {
        *why = QStringLiteral("/Contents is no CMS");
        return false;
    }
    // Parsing moved p just past the structure, so the difference is its length: 2000 bytes of CMS
    // in an 8192-byte hole are cut to 2000.
    cms.truncate(p - reinterpret_cast<const unsigned char *>(cms.constData()));
    CMS_ContentInfo_free(ci);
    return true;
}

QString verifyCms(const QByteArray &cms, const QByteArray &content, const QByteArray &rootDer)
{
    const auto *p = reinterpret_cast<const unsigned char *>(cms.constData());
    CMS_ContentInfo *ci = d2i_CMS_ContentInfo(nullptr, &p, long(cms.size()));
    const auto *r = reinterpret_cast<const unsigned char *>(rootDer.constData());
    X509 *root = d2i_X509(nullptr, &r, long(rootDer.size()));
    X509_STORE *store = X509_STORE_new();
    X509_STORE_add_cert(store, root);
    BIO *data = BIO_new_mem_buf(content.constData(), int(content.size()));
    QString result;
    // CMS_BINARY keeps OpenSSL from rewriting line endings, which would change the digest. The
    // signer's certificate comes from the CMS itself.
    if (!ci || CMS_verify(ci, nullptr, store, data, nullptr, CMS_BINARY) != 1) {
        char buffer[256] = "no CMS";
        if (const unsigned long e = ERR_get_error())
            ERR_error_string_n(e, buffer, sizeof buffer);
        result = QString::fromLatin1(buffer);
        // Drops the errors still queued, so a later call doesn't report them as its own.
        ERR_clear_error();
    }
    BIO_free(data);
    X509_STORE_free(store);
    X509_free(root);
    CMS_ContentInfo_free(ci);
    return result;
}

QStringList signedAttributeNames(const QByteArray &cms)
{
    const auto *p = reinterpret_cast<const unsigned char *>(cms.constData());
    CMS_ContentInfo *ci = d2i_CMS_ContentInfo(nullptr, &p, long(cms.size()));
    QStringList names;
    if (!ci)
        return names;
    STACK_OF(CMS_SignerInfo) *infos = CMS_get0_SignerInfos(ci);
    CMS_SignerInfo *si = sk_CMS_SignerInfo_value(infos, 0);
    for (int i = 0; i < CMS_signed_get_attr_count(si); ++i) {
        const ASN1_OBJECT *obj = X509_ATTRIBUTE_get0_object(CMS_signed_get_attr(si, i));
        names.append(QString::fromLatin1(OBJ_nid2sn(OBJ_obj2nid(obj))));
    }
    // Sorted, so callers can compare without knowing the order in the CMS.
    names.sort();
    CMS_ContentInfo_free(ci);
    return names;
}

} // namespace testcerts

#pragma once
// The edit-mask language of text fields and of the masked edit:
// "pattern;save;blank". In the pattern '9' is an optional digit, '0' a
// required digit, 'A'/'a' a required/optional letter or digit, 'L'/'l' a
// required/optional letter, 'C'/'c' a required/optional character of any
// kind, '#' an optional digit or sign; '>' turns what follows to capitals,
// '<' to small letters, "<>" stops either; '\' makes the next character a
// literal, and every other character is a literal. A save field of "0" keeps
// the literals out of the stored value; the character after the second ';'
// stands for an empty place (default '_').
// Letters are the 26 of the Latin alphabet and digits 0-9: the masks hold
// codes (telephone, CPF, CNPJ), not names.
#include <QChar>
#include <QString>
#include <QStringList>
#include <QVector>

namespace tavo {

struct EditMask {
    enum class Kind : char {
        Literal,
        Digit, OptionalDigit,
        Alphanumeric, OptionalAlphanumeric,
        Letter, OptionalLetter,
        Character, OptionalCharacter,
        DigitOrSign,
    };
    enum class Case : char { Keep, Upper, Lower };

    // One place of the edit text.
    struct Slot {
        Kind kind = Kind::Literal;
        Case letterCase = Case::Keep;
        QChar literal;
    };

    static EditMask parse(const QString &mask);
    // A mask text may offer alternatives separated by "|", shortest first, for a code
    // that comes in more than one length (a telephone of 10 or 11 digits): the first
    // one with room for the stored characters applies, the last when none has.
    static EditMask parseFor(const QString &masks, const QString &stored);
    // The alternatives of a mask text, in order (one for a plain mask).
    static QStringList alternatives(const QString &masks);
    // Characters a stored value may have under this mask.
    int storedRoom() const { return saveLiterals ? length() : positions(); }

    bool saveLiterals = true;
    QChar blank = u'_';
    QVector<Slot> places;

    bool isEmpty() const { return places.isEmpty(); }
    int length() const { return int(places.size()); }   // characters of the edit text
    int positions() const;                              // places that take input
    bool isLiteral(int index) const;
    bool isRequired(int index) const;
    // First input place at or after index (length() if none), last at or before (-1 if none).
    int nextInput(int index) const;
    int previousInput(int index) const;

    // Edit text with every place empty.
    QString emptyText() const { return formatStored(QString()); }

    // Display text of a stored value: literals put in (when they are not
    // stored), each place takes the next stored character, a stored blank or a
    // missing character shows as the blank character. Characters beyond the
    // last place stay at the end, so that nothing stored is hidden.
    QString formatStored(const QString &stored) const;

    // The value a field gets from an edit text: the characters of the input
    // places (with the literals when they are saved), case conversion applied,
    // an empty place between filled ones as a blank and trailing empty places
    // dropped; an edit with nothing typed gives the empty text.
    QString storedFromEdit(const QString &editText) const;

    // Whether the place at index (of the edit text) takes c; converted gets
    // c after the case conversion. An optional place takes a blank, which
    // leaves it empty. Literal places take nothing.
    bool accepts(int index, QChar c, QChar *converted = nullptr) const;

    // Every required place of the edit text holds a character it accepts.
    bool isComplete(const QString &editText) const;
};

} // namespace tavo

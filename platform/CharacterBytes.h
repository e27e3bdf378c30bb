#pragma once

// How the server reads a text's characters as bytes, where SQL text is read
// byte by byte: Firebird 3's q'<c>...<c>' literal. The server takes the byte
// after q' as the opener and ends the literal at the first closer byte that a
// quote byte follows, whether that byte is a character of its own or the
// last of two. The SQL scanner and the SQL highlighter both read q'...'
// literals through this, so they agree with each other and with the server.

#include <QByteArray>
#include <QStringView>

#include <memory>

// A q'...' literal opened at a "q".
struct TAlternativeQuote
{
    // The byte before the closing quote (on a one-byte set, the character).
    char16_t Closer = 0;
    // Just past the opener: where the literal's text begins.
    qsizetype ContentStart = 0;
    // The opener takes two bytes or more and its last one is the closer: a
    // quote right after the opener closes the literal.
    bool ClosesAfterOpener = false;
};

class TCharacterBytes
{
public:
    // One byte a character, the character itself: NONE and the one-byte sets.
    TCharacterBytes() = default;
    // The set Qt converts by that name (UTF-8, Shift_JIS, GBK, ...); one byte
    // a character when Qt knows no such converter.
    static TCharacterBytes OfConverter(const QByteArray& converterName);
    // The same set's bytes, each held as the character of its value (Latin-1):
    // a file read before its text is known.
    TCharacterBytes AsLatin1Bytes() const;

    bool operator==(const TCharacterBytes& other) const
    {
        return m_table == other.m_table && m_latin1Bytes == other.m_latin1Bytes;
    }

    // Whether "q'" at `at` opens a literal (the caller has seen that the q
    // begins a word). A line break opens none. On a multi-byte set an opener
    // whose byte no character ends with (UTF-8's lead bytes) can never be
    // closed: the server then reads the q as a name and the quote as an
    // ordinary string's, and so does this.
    bool OpensAlternativeQuote(QStringView text, qsizetype at, TAlternativeQuote& quote) const;

    // Just past the closing quote of a literal whose text goes on at `from`,
    // or -1 when the text ends first. `closesAtFrom`: a quote at `from`
    // closes it (ClosesAfterOpener, where `from` is the ContentStart).
    qsizetype AlternativeQuoteEnd(QStringView text, qsizetype from, char16_t closer, bool closesAtFrom) const;

    struct Table;

private:
    char16_t lastByteBefore(QStringView text, qsizetype at) const;

    std::shared_ptr<const Table> m_table;
    bool m_latin1Bytes = false;
};

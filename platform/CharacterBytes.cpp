/*
 * Works out, for the character set behind a Qt converter name, the first and last byte each
 * character takes, so that q'...' literals open and close where the server reads them. OfConverter
 * builds one Table per converter name, once, under a lock, and every later value for that name
 * shares it; a name Qt cannot convert stores a null table, which every method treats as one byte a
 * character. OpensAlternativeQuote takes the opener's first byte to choose the closer, and
 * AlternativeQuoteEnd then tests the byte before each quote through lastByteBefore. Characters
 * outside the Basic Multilingual Plane are not in the table and are encoded each time they are
 * met.
 */
#include "platform/CharacterBytes.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QStringEncoder>

#include <array>
#include <bitset>

// The first and last byte of every character of the Basic Multilingual
// Plane in one set, worked out once; the rest of Unicode is encoded when met.
struct TCharacterBytes::Table
{
    // Kept so that a surrogate pair can be encoded later with the same converter.
    QByteArray Converter;
    // Indexed by the UTF-16 unit; left zero where the encoder gave no bytes, and for the surrogate
    // halves, which are never encoded alone.
    std::array<quint8, 0x10000> First{};
    std::array<quint8, 0x10000> Last{};
    std::bitset<0x10000> OneByte;
    // Indexed by byte value: set for every byte that ends some character, whether the character
    // has one byte or several.
    std::bitset<256> EndsACharacter;
};

namespace {

constexpr bool isSurrogate(char32_t c)
{
    // 0xD800 to 0xDFFF are the halves of surrogate pairs, which mean nothing on their own.
    return c >= 0xD800 && c < 0xE000;
}

// q'(...)', q'{...}', q'[...]' and q'<...>' close with the partner of their
// opener, any other opener with itself.
char16_t closerOf(char16_t opener)
{
    switch (opener) {
    case u'(': return u')';
    case u'{': return u'}';
    case u'[': return u']';
    case u'<': return u'>';
    default: return opener;
    }
}

// A name Qt cannot convert gives nullptr, which OfConverter stores like any table, so it is never
// tried again.
std::shared_ptr<const TCharacterBytes::Table> buildTable(const QByteArray& converterName)
{
    QStringEncoder encoder(converterName.constData());
    if (!encoder.isValid())
        return nullptr;
    auto table = std::make_shared<TCharacterBytes::Table>();
    table->Converter = converterName;
    // A character encoded as two bytes gets its first byte in First and its second in Last,
    // OneByte false, and its second byte marked in EndsACharacter.
    const auto record = [&](char32_t c, QByteArrayView bytes) {
        if (bytes.isEmpty())
            return;
        table->First[c] = quint8(bytes.front());
        table->Last[c] = quint8(bytes.back());
        table->OneByte[c] = bytes.size() == 1;
        table->EndsACharacter[quint8(bytes.back())] = true;
    };
    // One call for the whole plane, each character followed by a line feed,
    // which no set of a connection takes as part of another character.
    QString plane;
    plane.reserve(2 * 0x10000);
    for (char32_t c = 1; c < 0x10000; ++c) {
        if (c != u'\n' && !isSurrogate(c))
            plane.append(QChar(char16_t(c))).append(u'\n');
    }
    const QByteArray bytes = encoder.encode(plane);
    // Each character was followed by exactly one line feed, so plane.size() / 2 is the number of
    // characters; only when the output holds that many feeds can each stretch between feeds be
    // taken as one character's bytes.
    if (bytes.count('\n') == plane.size() / 2) {
        qsizetype at = 0;
        for (char32_t c = 1; c < 0x10000; ++c) {
            if (c == u'\n' || isSurrogate(c))
                continue;
            const qsizetype feed = bytes.indexOf('\n', at);
            // With output "A\nB\n": at 0 the feed is at 1, giving "A", and at moves to 2 for "B".
            record(c, QByteArrayView(bytes).sliced(at, feed - at));
            at = feed + 1;
        }
    } else {
        // The slow path encodes each character on its own, with a new encoder each time, so
        // nothing one character leaves in an encoder reaches the next.
        for (char32_t c = 1; c < 0x10000; ++c) {
            if (!isSurrogate(c)) {
                QStringEncoder one(converterName.constData());
                const char16_t unit = char16_t(c);
                record(c, QByteArray(one.encode(QStringView(&unit, 1))));
            }
        }
    }
    // Recorded after either path, since the fast path skips the line feed and the slow path gives
    // it whatever bytes the converter chose.
    record(u'\n', "\n");
    return table;
}

// The bytes of one character outside the plane (a surrogate pair).
QByteArray encodePair(const QByteArray& converterName, QStringView pair)
{
    QStringEncoder encoder(converterName.constData());
    return encoder.encode(pair);
}

} // namespace

TCharacterBytes TCharacterBytes::OfConverter(const QByteArray& converterName)
{
    static QMutex mutex;
    static QHash<QByteArray, std::shared_ptr<const Table>> tables;
    TCharacterBytes bytes;
    // The lock covers both the lookup and the build, so two threads asking for the same name build
    // one table, and the shared pointer keeps it alive for every copy.
    const QMutexLocker lock(&mutex);
    auto found = tables.find(converterName);
    if (found == tables.end())
        found = tables.insert(converterName, buildTable(converterName));
    bytes.m_table = found.value();
    return bytes;
}

TCharacterBytes TCharacterBytes::AsLatin1Bytes() const
{
    TCharacterBytes bytes = *this;
    // Without a table the set is one byte a character already, so the flag stays false.
    bytes.m_latin1Bytes = m_table != nullptr;
    return bytes;
}

bool TCharacterBytes::OpensAlternativeQuote(QStringView text, qsizetype at, TAlternativeQuote& quote) const
{
    if (at + 2 >= text.size() || (text[at] != u'q' && text[at] != u'Q') || text[at + 1] != u'\'')
        return false;
    const char16_t opener = text[at + 2].unicode();
    if (opener == u'\n' || opener == u'\r')
        return false;
    quote.ContentStart = at + 3;
    quote.ClosesAfterOpener = false;
    if (!m_table) {
        quote.Closer = closerOf(opener);
        return true;
    }
    char16_t first = opener;
    if (m_latin1Bytes) {
        if (opener > 0xFF)
            return false;
    } else if (QChar::isHighSurrogate(opener) && at + 3 < text.size() && text[at + 3].isLowSurrogate()) {
        // The pair is one character: its first byte picks the closer and the text begins after
        // both units.
        const QByteArray bytes = encodePair(m_table->Converter, text.sliced(at + 2, 2));
        if (bytes.isEmpty())
            return false;
        first = quint8(bytes.front());
        quote.ContentStart = at + 4;
        quote.ClosesAfterOpener = bytes.size() > 1 && quint8(bytes.back()) == closerOf(first);
    } else {
        first = m_table->First[opener];
        quote.ClosesAfterOpener = !m_table->OneByte[opener] && m_table->Last[opener] == closerOf(first);
    }
    // A first byte that no character ends with could never be the byte before a closing quote, so
    // the literal could never close; the q is then not taken as opening one.
    if (!m_table->EndsACharacter[first])
        return false;
    quote.Closer = closerOf(first);
    return true;
}

char16_t TCharacterBytes::lastByteBefore(QStringView text, qsizetype at) const
{
    // Needs at >= 1; AlternativeQuoteEnd calls it only for a quote after `from`, never for one at
    // `from`.
    const char16_t c = text[at - 1].unicode();
    if (m_latin1Bytes)
        return c;
    if (QChar::isLowSurrogate(c) && at >= 2 && text[at - 2].isHighSurrogate()) {
        const QByteArray bytes = encodePair(m_table->Converter, text.sliced(at - 2, 2));
        return bytes.isEmpty() ? 0 : quint8(bytes.back());
    }
    return m_table->Last[c];
}

qsizetype TCharacterBytes::AlternativeQuoteEnd(QStringView text, qsizetype from, char16_t closer,
                                               bool closesAtFrom) const
{
    const qsizetype size = text.size();
    if (!m_table || m_latin1Bytes) {
        if (closesAtFrom && from < size && text[from] == u'\'')
            return from + 1;
        // With closer '}' and text "ab}'x" from 0: at i = 2 the closer is followed by a quote, so
        // 4 is returned, just past the quote.
        for (qsizetype i = from; i + 1 < size; ++i) {
            if (text[i] == closer && text[i + 1] == u'\'')
                return i + 2;
        }
        return -1;
    }
    for (qsizetype quote = text.indexOf(u'\'', from); quote >= 0; quote = text.indexOf(u'\'', quote + 1)) {
        // A quote closes when the last byte of the character before it is the closer, even if that
        // character takes two bytes; a quote at `from` closes only when the opener itself ended
        // with the closer.
        if (quote == from ? closesAtFrom : lastByteBefore(text, quote) == closer)
            return quote + 1;
    }
    return -1;
}

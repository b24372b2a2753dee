#include "core/textfile.h"

#include <algorithm>

namespace tolvex {

QStringList splitTextLines(const QByteArray& bytes, qsizetype maxLineLength,
                           QList<OverlongLine>* overlong) {
    QStringList lines;
    const qsizetype nul = bytes.indexOf('\0');
    const qsizetype end = nul < 0 ? bytes.size() : nul;
    int number = 0;
    auto take = [&](qsizetype start, qsizetype length) {
        ++number;
        if (length <= maxLineLength) {
            lines << QString::fromLocal8Bit(bytes.constData() + start, length);
        } else if (overlong) {
            overlong->append({number, length,
                              printableText(QByteArrayView(bytes.constData() + start,
                                                           qMin(length, kShownStartChars * 4)),
                                            kShownStartChars)});
        }
    };
    qsizetype start = 0;
    for (qsizetype i = 0; i < end; ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n')
            continue;
        take(start, i - start);
        if (c == '\r' && i + 1 < end && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < end)
        take(start, end - start);
    return lines;
}

QStringList splitTextLines(const QByteArray& bytes) {
    return splitTextLines(bytes, bytes.size(), nullptr);
}

namespace {
// The length of the well-formed UTF-8 sequence at `at`, or 0 when the byte there starts none.
qsizetype utf8SequenceLength(QByteArrayView bytes, qsizetype at) {
    const auto byte = [&](qsizetype i) { return uchar(bytes[i]); };
    const uchar lead = byte(at);
    if (lead < 0x80)
        return 1;
    qsizetype length = 0;
    uchar low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        else if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F; // nothing past U+10FFFF
    } else {
        return 0;
    }
    if (at + length > bytes.size() || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (qsizetype i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    return length;
}
} // namespace

namespace {
bool isControl(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

QString hexEscape(uint code) {
    return QStringLiteral("\\x") + QString::number(code, 16).toUpper().rightJustified(2, u'0');
}

// A character as a message shows it: a control character (codes below 32, 127 to 159) as an
// escape, any other as it is.
QString shownCharacter(QStringView character) {
    const char16_t c = character.front().unicode();
    if (c == '\t')
        return QStringLiteral("\\t");
    if (c == '\r')
        return QStringLiteral("\\r");
    if (c == '\n')
        return QStringLiteral("\\n");
    if (isControl(c))
        return hexEscape(c);
    return character.toString();
}

// The characters `next` gives, one at a time, each as it is shown, cut after `maxChars` of them
// with "..." unless it is negative. `next` gives an empty text at the end.
template <class Next> QString shownCharacters(qsizetype maxChars, Next next) {
    QString out;
    for (qsizetype shown = 0;; ++shown) {
        const QString character = next();
        if (character.isEmpty())
            return out;
        if (shown == maxChars)
            return out + QStringLiteral("...");
        out += character;
    }
}
} // namespace

QString printableText(QStringView text, qsizetype maxChars) {
    // Most texts are shown as they are.
    if ((maxChars < 0 || text.size() <= maxChars) &&
        std::none_of(text.begin(), text.end(), [](QChar c) { return isControl(c.unicode()); }))
        return text.toString();
    qsizetype at = 0;
    return shownCharacters(maxChars, [&]() -> QString {
        if (at == text.size())
            return QString();
        // A character beyond the first plane is two code units, kept together.
        const qsizetype units =
            text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate() ? 2
                                                                                                : 1;
        at += units;
        return shownCharacter(text.sliced(at - units, units));
    });
}

QString printableText(QByteArrayView bytes, qsizetype maxChars) {
    qsizetype at = 0;
    return shownCharacters(maxChars, [&]() -> QString {
        if (at == bytes.size())
            return QString();
        const qsizetype length = utf8SequenceLength(bytes, at);
        at += qMax<qsizetype>(length, 1);
        if (length == 0)
            return hexEscape(uchar(bytes[at - 1]));
        return shownCharacter(QString::fromUtf8(bytes.data() + at - length, length));
    });
}

QString printableStart(QByteArrayView bytes, qsizetype maxChars) {
    // No character takes more than four bytes.
    return printableText(QString::fromLocal8Bit(bytes.first(qMin(bytes.size(), 4 * maxChars + 4))),
                         maxChars);
}

QByteArray joinTextLines(const QStringList& lines) {
    QByteArray out;
    for (const QString& line : lines) {
        out += line.toLocal8Bit();
        out += "\r\n";
    }
    return out;
}

QString trimControl(const QString& text) {
    qsizetype first = 0, last = text.size();
    while (first < last && text[first].unicode() <= 32)
        ++first;
    while (last > first && text[last - 1].unicode() <= 32)
        --last;
    return text.mid(first, last - first);
}

bool hasControlCharacter(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() < 32 || c.unicode() == 127; });
}

} // namespace tolvex

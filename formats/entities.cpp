/*
 * Turns entity text, and the compiled maps that carry it, into keys, values and texture names. One
 * forward cursor splits the text into tokens and counts lines; parseEntityTexts pairs the tokens
 * up as views into the input, and parseEntities decodes those pairs into strings of their own. For
 * a compiled map, readBspTexts checks the header size and the lump bounds before handing out
 * views, and readBspContents copies what it needs from them. The caller's bytes must therefore
 * outlive an EntityTexts or a BspTexts.
 */
#include "formats/entities.h"

#include "formats/bspreader.h"
#include "formats/headerfields.h"

#include <QSet>
#include <QtEndian>

namespace tolvex {

namespace {

// Splits entity text into "{", "}" and texts (quoted or bare), counting lines; "//" starts a
// comment that runs to the end of its line, outside quotes only.
class EntityTokens {
public:
    // Unclosed is a quote without its partner. It is kept apart from End so that the parser can
    // report the line where the quote opened.
    enum class Kind { End, Open, Close, Text, Unclosed };
    struct Token {
        Kind kind = Kind::End;
        QByteArrayView text;
        int line = 0;
    };

    explicit EntityTokens(QByteArrayView text) : m_text(text) {}

    Token next() {
        skipBlanksAndComments();
        Token token;
        token.line = m_line;
        if (m_at >= m_text.size())
            return token;
        const char c = m_text[m_at];
        if (c == '{' || c == '}') {
            ++m_at;
            token.kind = c == '{' ? Kind::Open : Kind::Close;
            return token;
        }
        if (c == '"') {
            // One pass for the closing quote and the lines on the way: most texts are short.
            const qsizetype start = ++m_at;
            int lines = 0;
            qsizetype end = start;
            while (end < m_text.size() && m_text[end] != '"')
                lines += m_text[end++] == '\n';
            if (end == m_text.size()) {
                m_at = m_text.size();
                token.kind = Kind::Unclosed;
                return token;
            }
            token.text = m_text.sliced(start, end - start);
            // Added after the token took its line, so a text that spans lines is reported where it
            // starts.
            m_line += lines;
            m_at = end + 1;
            token.kind = Kind::Text;
            return token;
        }
        // A bare word runs to the next blank, as the game's parser takes it.
        const qsizetype start = m_at;
        // Braces, quotes and "//" inside the word belong to it: a{b is one text. The cast keeps
        // bytes from 0x80 up from counting as blanks where char is signed.
        while (m_at < m_text.size() && uchar(m_text[m_at]) > ' ')
            ++m_at;
        token.text = m_text.sliced(start, m_at - start);
        token.kind = Kind::Text;
        return token;
    }

    // Reads a brush whose "{" was just taken, up to its closing "}", collecting the texture of
    // each face line (a line that begins with "("). False when the text ends first.
    bool brush(QList<FaceTexture>& faces) {
        // The caller's "{" counts as the first level, so a nested block inside the brush must
        // close before the "}" that ends it.
        int depth = 1;
        bool lineStart = true; // only blanks since the start of the line (or the "{")
        while (m_at < m_text.size()) {
            const char c = m_text[m_at];
            if (c == '\n') {
                ++m_line;
                ++m_at;
                lineStart = true;
            } else if (c == '/' && m_at + 1 < m_text.size() && m_text[m_at + 1] == '/') {
                skipLine();
            } else if (c == '(' && lineStart) {
                // The rest of the line is read on as usual: a "}" may close the brush there.
                m_at += faceTexture(m_text.sliced(m_at, lineEnd() - m_at), faces);
                // A later "(" on this line is passed over as plain text, so a line gives at most
                // one texture.
                lineStart = false;
            } else {
                if (c == '{') {
                    ++depth;
                } else if (c == '}' && --depth == 0) {
                    ++m_at;
                    return true;
                }
                if (uchar(c) > ' ')
                    lineStart = false;
                ++m_at;
            }
        }
        return false;
    }

private:
    void skipBlanksAndComments() {
        while (m_at < m_text.size()) {
            const char c = m_text[m_at];
            if (c == '/' && m_at + 1 < m_text.size() && m_text[m_at + 1] == '/') {
                skipLine();
            } else if (uchar(c) <= ' ') {
                if (c == '\n')
                    ++m_line;
                ++m_at;
            } else {
                return;
            }
        }
    }
    qsizetype lineEnd() const {
        const qsizetype lf = m_text.indexOf('\n', m_at);
        return lf < 0 ? m_text.size() : lf;
    }
    void skipLine() { m_at = lineEnd(); }

    // A face line: three points in parentheses, then the texture name up to the next blank.
    // Returns how much of the line that took.
    qsizetype faceTexture(QByteArrayView line, QList<FaceTexture>& faces) const {
        // In "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) base/wall 0 0" the third ")" ends the points and the
        // name is "base/wall". The name is consumed whole, so a brace within it does not change
        // the brush's depth. A line that ends after its points adds no face.
        qsizetype at = 0;
        for (int point = 0; point < 3; ++point) {
            at = line.indexOf(')', at);
            if (at < 0)
                return 1; // not a face of the Quake 2 form: only its "(" is taken
            ++at;
        }
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        qsizetype end = at;
        while (end < line.size() && uchar(line[end]) > ' ')
            ++end;
        if (end > at)
            faces.append({QString::fromLocal8Bit(line.sliced(at, end - at)), m_line});
        return end;
    }

    QByteArrayView m_text;
    qsizetype m_at = 0;
    int m_line = 1;
};

// The layout of a compiled Quake 2 map as far as it is read here.
constexpr qsizetype kBspHeaderSize = 160;
// Directory entries take 8 bytes each and begin at byte 8, so lump n stands at 8 + 8n: 48 for lump
// 5, 112 for lump 13.
constexpr qsizetype kEntitiesEntry = 8;  // lump 0: fileofs, filelen
constexpr qsizetype kTexinfoEntry = 48;  // lump 5
constexpr qsizetype kModelsEntry = 112;  // lump 13
constexpr qsizetype kModelRecord = 48;   // bounds, origin, head node, faces
constexpr qsizetype kTexinfoRecord = 76; // a texture name of 32 bytes at 40
constexpr qsizetype kTexinfoName = 40;
constexpr qsizetype kTexinfoNameSize = 32;

// The bytes of the lump whose directory entry is at `entry`; none when it lies outside the file.
std::optional<QByteArrayView> lumpOf(QByteArrayView file, qsizetype entry) {
    // The caller must have checked that the file holds the whole header, since the entry's 8 bytes
    // are read here unchecked.
    const auto* bytes = reinterpret_cast<const uchar*>(file.data());
    const qint64 offset = qFromLittleEndian<qint32>(bytes + entry);
    const qint64 length = qFromLittleEndian<qint32>(bytes + entry + 4);
    // Subtracting avoids a sum of two stated numbers. In a file of 1000 bytes, offset 900 allows a
    // length of 100 at most; offset 1200 leaves -200, which refuses even an empty lump.
    if (offset < 0 || length < 0 || length > file.size() - offset)
        return std::nullopt;
    return file.sliced(offset, length);
}

bool isAscii(QByteArrayView bytes) {
    for (const char c : bytes)
        if (uchar(c) >= 0x80)
            return false;
    return true;
}

bool isOneOf(QStringView text, const char* const* names, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        if (text.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

bool entityTextIs(QByteArrayView bytes, QLatin1String name) {
    // A text is never longer than its bytes.
    if (bytes.size() < name.size())
        return false;
    if (isAscii(bytes))
        return bytes.size() == name.size() &&
               bytes.compare(QByteArrayView(name.data(), name.size()), Qt::CaseInsensitive) == 0;
    return QString::fromLocal8Bit(bytes).compare(name, Qt::CaseInsensitive) == 0;
}

// The names are kept as pointers, so they must outlive the object, as string literals do. Names of
// 3 and 5 letters set bits 3 and 5 of m_lengths (0x28), and a plain ASCII key of 4 bytes is then
// refused without a comparison.
EntityKeys::EntityKeys(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        m_names.emplace_back(name);
        m_lengths |= quint64(1) << m_names.back().size();
    }
}

int EntityKeys::indexOf(QByteArrayView key) const {
    if (isAscii(key)) {
        // The size test must come first: shifting a 64-bit value by 64 or more is undefined.
        if (key.size() >= 64 || !(m_lengths & (quint64(1) << key.size())))
            return -1;
        for (std::size_t i = 0; i < m_names.size(); ++i)
            if (key.size() == m_names[i].size() &&
                key.compare(QByteArrayView(m_names[i].data(), m_names[i].size()),
                            Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    }
    // Only a key of other bytes than ASCII is decoded, to compare as text.
    const QString text = QString::fromLocal8Bit(key);
    for (std::size_t i = 0; i < m_names.size(); ++i)
        if (text.compare(m_names[i], Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

bool extensionIsOneOf(QByteArrayView value, const char* const* extensions, std::size_t count) {
    qsizetype slash = -1;
    qsizetype dot = -1;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == '/') {
            slash = i;
        } else if (value[i] == '.') {
            dot = i;
        } else if (uchar(value[i]) >= 0x80) {
            // The first byte outside ASCII ends the byte scan, and the separators are looked for
            // again in the decoded text.
            const QString text = QString::fromLocal8Bit(value);
            const qsizetype textSlash = text.lastIndexOf(u'/');
            const qsizetype textDot = text.lastIndexOf(u'.');
            return textDot > textSlash &&
                   isOneOf(QStringView(text).mid(textDot + 1), extensions, count);
        }
    }
    // Covers a value without a dot (-1 against -1 or a slash) and a dot that belongs to a folder:
    // "a.b/c" has its dot at 1 and its slash at 3.
    if (dot <= slash)
        return false;
    return isOneOf(QString::fromLatin1(value.sliced(dot + 1)), extensions, count);
}

// An empty result can also mean that the key is there with an empty value. `k` must be the place
// of a parsed entity.
QByteArrayView EntityTexts::valueOf(qsizetype k, QLatin1String key) const {
    for (qsizetype i = begin(k); i < ends[std::size_t(k)]; ++i)
        if (entityTextIs(fields[std::size_t(i)].key, key))
            return fields[std::size_t(i)].value;
    return {};
}

QString Entity::value(QLatin1String key) const {
    for (const EntityField& field : fields)
        if (field.key.compare(key, Qt::CaseInsensitive) == 0)
            return field.value;
    return QString();
}

EntityTexts parseEntityTexts(QByteArrayView text, bool withBrushes) {
    using Kind = EntityTokens::Kind;
    EntityTexts parsed;
    EntityTokens tokens(text);
    // Cuts `fields` back to the last closed entity: with ends of 2 and 3 and a fault after a fifth
    // pair, 3 pairs stay. It moves `parsed` out, so each call must return at once.
    const auto fail = [&parsed](const char* what, int line) {
        // The entity being read is left out.
        parsed.fields.resize(parsed.ends.empty() ? 0 : std::size_t(parsed.ends.back()));
        parsed.error = QLatin1String(what);
        parsed.errorLine = line;
        return std::move(parsed);
    };
    for (;;) {
        EntityTokens::Token token = tokens.next();
        if (token.kind == Kind::End)
            return parsed;
        if (token.kind != Kind::Open)
            return fail("text outside an entity", token.line);
        // Kept because an End token carries the line where the text ran out, which says little
        // about which entity was left open.
        const int entityLine = token.line;
        for (;;) {
            token = tokens.next();
            if (token.kind == Kind::Close)
                break;
            if (token.kind == Kind::End)
                return fail("an entity is not closed", entityLine);
            if (token.kind == Kind::Unclosed)
                return fail("a quoted text is not closed", token.line);
            if (token.kind == Kind::Open) {
                if (!withBrushes)
                    return fail("a \"{\" inside an entity", token.line);
                if (!tokens.brush(parsed.faces))
                    return fail("a brush is not closed", token.line);
                // A brush adds no pair, and keys that follow it still belong to the same entity.
                continue;
            }
            // Taken straight after its key, so a brace here is a fault even when brushes are
            // allowed. The fault is reported at the key's line.
            const EntityTokens::Token value = tokens.next();
            if (value.kind == Kind::Unclosed)
                return fail("a quoted text is not closed", value.line);
            if (value.kind != Kind::Text)
                return fail("a key without a value", token.line);
            parsed.fields.push_back({token.text, value.text});
        }
        // An entity without pairs repeats the previous end, so it still counts as an entity.
        parsed.ends.push_back(qsizetype(parsed.fields.size()));
    }
}

ParsedEntities parseEntities(QByteArrayView text, bool withBrushes) {
    EntityTexts texts = parseEntityTexts(text, withBrushes);
    ParsedEntities parsed;
    // Runs on across entities: with ends of 2 and 3, the first entity takes pairs 0 and 1, the
    // second takes pair 2.
    std::size_t field = 0;
    for (const qsizetype end : texts.ends) {
        Entity entity;
        for (; field < std::size_t(end); ++field)
            entity.fields.append({QString::fromLocal8Bit(texts.fields[field].key),
                                  QString::fromLocal8Bit(texts.fields[field].value)});
        parsed.entities.append(std::move(entity));
    }
    parsed.faces = std::move(texts.faces);
    parsed.error = std::move(texts.error);
    parsed.errorLine = texts.errorLine;
    return parsed;
}

// The pointer leads into `parsed.entities`, so it must not be used after that list is changed or
// destroyed.
const Entity* worldspawnOf(const ParsedEntities& parsed) {
    for (const Entity& entity : parsed.entities)
        if (entity.value(QLatin1String("classname"))
                .compare(QLatin1String("worldspawn"), Qt::CaseInsensitive) == 0)
            return &entity;
    return nullptr;
}

std::optional<BspTexts> readBspTexts(QByteArrayView file) {
    if (file.size() < kBspHeaderSize || !hasCompiledMapIdent(file))
        return std::nullopt;
    const std::optional<QByteArrayView> entities = lumpOf(file, kEntitiesEntry);
    const std::optional<QByteArrayView> texinfo = lumpOf(file, kTexinfoEntry);
    if (!entities || !texinfo)
        return std::nullopt;
    BspTexts texts;
    texts.entityText = fixedNameBytes(*entities); // the game stops at a NUL
    texts.texinfo = *texinfo;
    // A models lump out of bounds does not refuse the map, unlike the other two; modelCount then
    // stays -1. A partial record at the end is not counted: 100 bytes make 2 models.
    if (const std::optional<QByteArrayView> models = lumpOf(file, kModelsEntry))
        texts.modelCount = models->size() / kModelRecord;
    return texts;
}

qsizetype BspTexts::textureCount() const {
    return texinfo.size() / kTexinfoRecord;
}

// `record` must be from 0 to textureCount() - 1, which keeps the slice within the lump. Record 1
// has its name at 76 + 40 = 116.
QByteArrayView BspTexts::textureName(qsizetype record) const {
    return fixedNameBytes(texinfo.sliced(record * kTexinfoRecord + kTexinfoName, kTexinfoNameSize));
}

std::optional<BspContents> readBspContents(QByteArrayView file) {
    const std::optional<BspTexts> texts = readBspTexts(file);
    if (!texts)
        return std::nullopt;
    BspContents contents;
    contents.entityText = texts->entityText.toByteArray();
    // Repeats are dropped by their bytes before decoding, so names that differ in letter case both
    // stay. The set holds views into `file`, which lasts through the loop.
    QSet<QByteArrayView> seen;
    for (qsizetype record = 0; record < texts->textureCount(); ++record)
        if (const QByteArrayView name = texts->textureName(record);
            !name.isEmpty() && !seen.contains(name)) {
            seen.insert(name);
            contents.textures << QString::fromLocal8Bit(name);
        }
    return contents;
}

} // namespace tolvex

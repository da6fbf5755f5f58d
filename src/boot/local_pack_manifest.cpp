/*
 * Reads the cache's pack records from a JSON file, keeps them in a list in file order, and writes
 * them back in that order. Loading parses the text twice: Qt's parser checks it and supplies the
 * values, then a small token scanner recovers the key order that QJsonObject loses. Lookups and
 * updates are linear searches by name over that one list, and set_record replaces a match instead
 * of adding a second entry, so names stay unique. Nothing reaches the disk until save is called.
 */
#include "local_pack_manifest.h"

#include "hot_update_manifest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include "manifest_fields.h"

namespace {
using manifest_fields::byte_count;
using manifest_fields::text_of;


// Returns the keys of the object that is the value of `key` in the top-level
// object of `text`, in the order they are written. The text is already known
// to be valid JSON; this only walks its tokens.
QStringList ordered_member_keys(const QByteArray& text, const QString& key)
{
    // For {"version":"1","packs":{"b":{"size_bytes":5},"a":{}}} the result is b, a: both are read
    // at depth 2, while size_bytes sits at depth 3 and is passed over.
    QStringList out;
    int depth = 0;
    bool want_value_of_key = false;  // at depth 1, the last key read was `key`
    bool in_target = false;
    int target_depth = 0;
    bool expect_key = false;  // the next string at this level is a key
    QList<char> stack;        // '{' or '['
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const char c = text.at(i);
        if (c == '"') {
            int j = i + 1;
            while (j < n && text.at(j) != '"') {
                // Skips the escaped character too, so a \" inside a string does not end it.
                if (text.at(j) == '\\') ++j;
                ++j;
            }
            const QByteArray token = text.mid(i, j - i + 1);
            i = j;
            if (!expect_key) continue;
            expect_key = false;
            // Qt decodes the token, wrapped in an array to make a whole document, so a key written
            // with escapes still equals the name QJsonObject holds.
            const QJsonDocument d = QJsonDocument::fromJson("[" + token + "]");
            const QString k = d.array().at(0).toString();
            if (depth == 1) want_value_of_key = (k == key);
            if (in_target && depth == target_depth && !out.contains(k)) out.append(k);
            continue;
        }
        if (c == '{' || c == '[') {
            // Only an object that is the direct value of the top-level key counts; the same key
            // deeper down is ignored.
            if (c == '{' && depth == 1 && want_value_of_key && !in_target && out.isEmpty()) {
                in_target = true;
                target_depth = 2;
            }
            want_value_of_key = false;
            stack.append(c);
            ++depth;
            expect_key = (c == '{');
            continue;
        }
        if (c == '}' || c == ']') {
            // Tested before depth drops, because the closing brace still belongs to the target's
            // own level.
            if (in_target && depth == target_depth) in_target = false;
            if (!stack.isEmpty()) stack.removeLast();
            --depth;
            expect_key = false;
            continue;
        }
        if (c == ',') {
            // After a comma, a string is a key inside an object but a plain value inside an array;
            // the stack tells which.
            expect_key = !stack.isEmpty() && stack.last() == '{';
            if (depth == 1) want_value_of_key = false;
            continue;
        }
        if (c == ':') continue;
        if (c > ' ' && depth == 1) want_value_of_key = false;  // a scalar value
    }
    return out;
}

QString json_string(const QString& s)
{
    // Serialises a one-element array and cuts off its brackets, which leaves the quoted string
    // with Qt's own escaping.
    QByteArray a = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(a.mid(1, a.size() - 2));
}

}  // namespace

LocalPackManifest LocalPackManifest::load(const QString& path)
{
    LocalPackManifest m;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return m;
    const QByteArray text = f.readAll();
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) return m;
    const QJsonObject obj = doc.object();
    // Set before packs is examined, so a file whose packs is not an object still keeps its
    // version.
    m.version = text_of(obj.value(QStringLiteral("version")), QStringLiteral("0.0.0"));
    const QJsonValue packs = obj.value(QStringLiteral("packs"));
    if (!packs.isObject()) return m;
    const QJsonObject po = packs.toObject();
    QStringList order = ordered_member_keys(text, QStringLiteral("packs"));
    for (const QString& k : po.keys()) {
        if (!order.contains(k)) order.append(k);  // never lose a record to the scanner
    }
    for (const QString& name : order) {
        // A scanned key that Qt's object lacks gives an undefined value here and is skipped.
        const QJsonValue rv = po.value(name);
        if (!rv.isObject() || !HotUpdateManifest::is_plain_pack_name(name)) continue;
        const QJsonObject r = rv.toObject();
        LocalPackRecord rec;
        rec.version = text_of(r.value(QStringLiteral("version")), QStringLiteral("0.0.0"));
        // A missing hash becomes an empty string and the record is still kept.
        rec.sha256 = text_of(r.value(QStringLiteral("sha256")), QString()).trimmed().toLower();
        rec.size_bytes = byte_count(r.value(QStringLiteral("size_bytes")));
        rec.release_notes = text_of(r.value(QStringLiteral("release_notes")), QString());
        m.packs_.append({name, rec});
    }
    return m;
}

QString LocalPackManifest::to_json_text() const
{
    QString out;
    out += QStringLiteral("{\n  \"version\": %1,\n  \"packs\": {").arg(json_string(version));
    for (int i = 0; i < packs_.size(); ++i) {
        const auto& [name, r] = packs_.at(i);
        // The separator goes before each entry, so the last one has no trailing comma, which JSON
        // forbids.
        out += (i == 0) ? QStringLiteral("\n") : QStringLiteral(",\n");
        out += QStringLiteral("    %1: {\n").arg(json_string(name));
        out += QStringLiteral("      \"version\": %1,\n").arg(json_string(r.version));
        out += QStringLiteral("      \"sha256\": %1,\n").arg(json_string(r.sha256));
        out += QStringLiteral("      \"size_bytes\": %1,\n").arg(r.size_bytes);
        out += QStringLiteral("      \"release_notes\": %1\n").arg(json_string(r.release_notes));
        out += QStringLiteral("    }");
    }
    // With no packs the brace closes on the same line, giving "packs": {}.
    out += packs_.isEmpty() ? QStringLiteral("}\n}\n") : QStringLiteral("\n  }\n}\n");
    return out;
}

bool LocalPackManifest::save(const QString& path) const
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(to_json_text().toUtf8());
    // A failed write also makes commit return false and leaves the old file in place, so this one
    // result covers both steps.
    return f.commit();
}

bool LocalPackManifest::has(const QString& name) const
{
    return record(name) != nullptr;
}

// The pointer refers into packs_, so use it before the next set_record, which may move the
// entries; it is null for an unknown name.
const LocalPackRecord* LocalPackManifest::record(const QString& name) const
{
    for (const auto& p : packs_) {
        if (p.first == name) return &p.second;
    }
    return nullptr;
}

void LocalPackManifest::set_record(const QString& name, const LocalPackRecord& rec)
{
    for (auto& p : packs_) {
        if (p.first == name) {
            p.second = rec;
            return;
        }
    }
    packs_.append({name, rec});
}

QStringList LocalPackManifest::names() const
{
    QStringList out;
    for (const auto& p : packs_) out.append(p.first);
    return out;
}

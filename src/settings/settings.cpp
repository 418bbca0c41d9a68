#include "settings/settings.h"

#include "app/clock.h"
#include "app/datetimetext.h"
#include "app/safefile.h"
#include "settings/xmltext.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

const char* const kRootName = "VelkChat";

// No end-of-line normalisation (stored CRs must survive a reload), no attribute whitespace conversion (a
// parameter with a tab must find its element again), whitespace-only text kept and tidied afterwards.
constexpr unsigned kParseFlags = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_ws_pcdata;

const QString kTrueText = QStringLiteral("True");
const QString kFalseText = QStringLiteral("False");

// One step of a path: a name, optionally with one attribute predicate. The texts are NUL-terminated in place
// inside the path's own buffer, so pugixml's lookups can compare them without copies.
struct Step {
    const char* name = "";
    const char* attrName = ""; // empty: no predicate
    const char* attrValue = "";
};

// Table paths have at most six steps; a longer path is refused rather than allocated for.
constexpr size_t kMaxSteps = 32;

struct Steps {
    Step items[kMaxSteps];
    size_t count = 0;
};

// A token of a step as found in the path; its end is overwritten with NUL once the step is parsed.
struct Token {
    char* begin = nullptr;
    char* end = nullptr;
};

// Control characters count as blanks too, as a name or value is trimmed before it is stored. The document
// keeps C strings, so whatever follows a NUL is dropped as it could never be stored.
Token Trim(char* begin, char* end) {
    for (char* p = begin; p != end; ++p)
        if (*p == '\0') {
            end = p;
            break;
        }
    while (begin != end && static_cast<unsigned char>(*begin) <= ' ')
        ++begin;
    while (end != begin && static_cast<unsigned char>(end[-1]) <= ' ')
        --end;
    return {begin, end};
}

char* Find(char* begin, char* end, char c) {
    for (; begin != end; ++begin)
        if (*begin == c)
            return begin;
    return nullptr;
}

const char* Terminate(const Token& token) {
    *token.end = '\0';
    return token.begin;
}

// Name before "[" (trimmed), attribute name between "@" and the following "=", value between the first two
// double quotes after it.
bool ParseStep(char* begin, char* end, Step& step) {
    char* bracket = Find(begin, end, '[');
    const Token name = Trim(begin, bracket ? bracket : end);
    if (name.begin == name.end)
        return false;
    Token attrName, attrValue;
    char* at = bracket ? Find(bracket, end, '@') : nullptr;
    char* eq = at ? Find(at, end, '=') : nullptr;
    char* open = eq ? Find(eq, end, '"') : nullptr;
    char* close = open ? Find(open + 1, end, '"') : nullptr;
    if (eq)
        attrName = Trim(at + 1, eq);
    if (close)
        attrValue = Trim(open + 1, close);
    // Every token ends on a delimiter, a blank or the buffer's own terminator, never inside another token.
    step.name = Terminate(name);
    if (attrName.begin != attrName.end) {
        step.attrName = Terminate(attrName);
        if (attrValue.begin != attrValue.end)
            step.attrValue = Terminate(attrValue);
    }
    return true;
}

// Splits at every "/" outside a double-quoted value, so a parameter holding "/" stays one step. Empty steps
// are skipped. The buffer is changed in place and must end with a NUL past its size.
bool ParsePath(QByteArray& path, Steps& steps) {
    steps.count = 0;
    char* const data = path.data();
    const qsizetype size = path.size();
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= size; ++i) {
        if (i < size) {
            if (data[i] == '"')
                quoted = !quoted;
            if (data[i] != '/' || quoted)
                continue;
        }
        char* const begin = data + start;
        char* const end = data + i;
        start = i + 1;
        const Token whole = Trim(begin, end);
        if (whole.begin == whole.end)
            continue;
        if (steps.count == kMaxSteps)
            return false;
        Step& step = steps.items[steps.count++] = Step();
        if (!ParseStep(begin, end, step))
            return false;
    }
    return steps.count > 0;
}

bool HasPredicate(const Step& step) {
    return *step.attrName != '\0';
}

// Like an attribute predicate of a path selection: any attribute of that name may carry the value. An empty
// value is never written as an attribute, so it finds the element created without one.
bool AttributeMatches(const pugi::xml_node& node, const Step& step) {
    if (!HasPredicate(step))
        return true;
    bool seen = false;
    for (pugi::xml_attribute attr = node.first_attribute(); attr; attr = attr.next_attribute()) {
        if (std::strcmp(attr.name(), step.attrName) != 0)
            continue;
        if (std::strcmp(attr.value(), step.attrValue) == 0)
            return true;
        seen = true;
    }
    return !seen && *step.attrValue == '\0';
}

// The first child matching the step, starting the search at candidate (a child of parent) or at the first
// child when candidate is empty.
pugi::xml_node NextMatch(const pugi::xml_node& parent, pugi::xml_node candidate, const Step& step) {
    // The common lookup, done inside pugixml in one call.
    if (!candidate && HasPredicate(step) && *step.attrValue != '\0')
        candidate = parent.find_child_by_attribute(step.name, step.attrName, step.attrValue);
    else
        candidate = candidate ? candidate.next_sibling(step.name) : parent.child(step.name);
    for (; candidate; candidate = candidate.next_sibling(step.name))
        if (candidate.type() == pugi::node_element && AttributeMatches(candidate, step))
            return candidate;
    return {};
}

// First match in document order: depth-first over every branch whose names match, as a child path selection
// would find it.
pugi::xml_node FindFirst(const pugi::xml_node& parent, const Step* steps, size_t count) {
    for (pugi::xml_node child = NextMatch(parent, {}, steps[0]); child;
         child = NextMatch(parent, child, steps[0])) {
        if (count == 1)
            return child;
        if (pugi::xml_node found = FindFirst(child, steps + 1, count - 1))
            return found;
    }
    return {};
}

pugi::xml_node CreatePath(pugi::xml_node current, const Steps& steps, const QString& defaultText) {
    for (size_t i = 0; i < steps.count; ++i) {
        const Step& step = steps.items[i];
        if (pugi::xml_node existing = NextMatch(current, {}, step)) {
            current = existing;
            continue;
        }
        current = current.append_child(step.name);
        if (HasPredicate(step) && *step.attrValue != '\0')
            current.append_attribute(step.attrName).set_value(step.attrValue);
        if (i + 1 == steps.count)
            current.append_child(pugi::node_pcdata).set_value(defaultText.toUtf8().constData());
    }
    return current;
}

using XmlText::IsText;
using XmlText::TextContent;

// pugixml frees a subtree recursively; taking it apart leaf by leaf keeps a deeply nested value harmless.
void RemoveChildren(const pugi::xml_node& element) {
    pugi::xml_node node = element.first_child();
    while (node) {
        if (pugi::xml_node child = node.first_child()) {
            node = child;
            continue;
        }
        pugi::xml_node parent = node.parent();
        parent.remove_child(node);
        node = parent == element ? element.first_child() : parent;
    }
}

bool IsWhitespace(const char* text) {
    for (; *text; ++text)
        if (*text != ' ' && *text != '\t' && *text != '\r' && *text != '\n')
            return false;
    return true;
}

bool PreserveSpace(const pugi::xml_node& element, bool inherited) {
    const pugi::xml_attribute attr = element.attribute("xml:space");
    if (!attr)
        return inherited;
    return std::strcmp(attr.value(), "preserve") == 0;
}

// Line breaks are kept as a single CR whatever the caller used.
QString LineBreaksToCr(const QString& value) {
    if (!value.contains(QLatin1Char('\n')))
        return value;
    QString text = value;
    text.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    return text;
}

QString LineBreaksToCrLf(const QString& value) {
    QString text;
    text.reserve(value.size() + value.size() / 8);
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == QLatin1Char('\r')) {
            text += QLatin1String("\r\n");
            if (i + 1 < value.size() && value[i + 1] == QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('\n')) {
            text += QLatin1String("\r\n");
        } else {
            text += c;
        }
    }
    return text;
}

std::optional<bool> ParseBool(const QString& value) {
    const QString text = value.trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const qlonglong number = text.toLongLong(&ok);
    if (ok)
        return number != 0;
    return std::nullopt;
}

} // namespace

Settings::Settings(const Clock& clock) : m_clock(clock) {
    ResetToEmpty();
}

bool Settings::Load(const QString& filePath) {
    m_filePath = filePath;
    m_damaged = false;
    m_movedAside.clear();
    const SafeFile::ReadResult read = SafeFile::ReadRegular(filePath, kMaxFileSize);
    if (read.status == SafeFile::ReadStatus::Missing) {
        ResetToEmpty();
        return false;
    }
    if (read.status == SafeFile::ReadStatus::Ok) {
        if (LoadXml(read.data))
            return true;
        // An empty file holds nothing worth keeping.
        if (IsWhitespace(read.data.constData()) && !read.data.contains('\0'))
            return false;
    }
    ResetToEmpty();
    SetAsideDamagedFile();
    return false;
}

void Settings::SetAsideDamagedFile() {
    // The next save would replace what could not be read: it goes to a name of its own first, and the save
    // is refused when even that fails.
    m_damaged = true;
    m_movedAside = SafeFile::MoveAside(
        m_filePath, QStringLiteral("damaged-") + m_clock.Now().toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

bool Settings::LoadXml(const QByteArray& xml) {
    const pugi::xml_parse_result result =
        m_doc.load_buffer(xml.constData(), static_cast<size_t>(xml.size()), kParseFlags, pugi::encoding_auto);
    // Far deeper than any settings ever are: not a settings file, and written out again it would grow with
    // the square of its depth.
    if (!result || !m_doc.document_element() || !XmlText::DepthWithin(m_doc)) {
        ResetToEmpty();
        return false;
    }
    DropFormattingWhitespace();
    return true;
}

void Settings::ResetToEmpty() {
    m_doc.reset();
    m_doc.append_child(kRootName);
}

pugi::xml_node Settings::Root() {
    pugi::xml_node root = m_doc.document_element();
    if (!root)
        root = m_doc.append_child(kRootName);
    return root;
}

void Settings::DropFormattingWhitespace() {
    struct Pending {
        pugi::xml_node element;
        bool preserve;
    };
    std::vector<Pending> pending;
    const pugi::xml_node root = m_doc.document_element();
    pending.push_back({root, PreserveSpace(root, false)});
    while (!pending.empty()) {
        Pending item = pending.back();
        pending.pop_back();
        bool hasElementChild = false;
        for (pugi::xml_node child = item.element.first_child(); child && !hasElementChild;
             child = child.next_sibling())
            hasElementChild = child.type() == pugi::node_element;
        for (pugi::xml_node child = item.element.first_child(); child;) {
            const pugi::xml_node next = child.next_sibling();
            if (child.type() == pugi::node_element)
                pending.push_back({child, PreserveSpace(child, item.preserve)});
            else if (hasElementChild && !item.preserve && child.type() == pugi::node_pcdata &&
                     IsWhitespace(child.value()))
                item.element.remove_child(child);
            child = next;
        }
    }
}

void Settings::RemoveRootWhitespace() {
    pugi::xml_node root = Root();
    if (PreserveSpace(root, false))
        return;
    for (pugi::xml_node child = root.first_child(); child;) {
        const pugi::xml_node next = child.next_sibling();
        if (child.type() == pugi::node_pcdata && IsWhitespace(child.value()))
            root.remove_child(child);
        child = next;
    }
}

pugi::xml_node Settings::FindOrCreateNode(const QString& path, const QString& defaultText) {
    QByteArray bytes = path.toUtf8();
    Steps steps;
    if (!ParsePath(bytes, steps))
        return {};
    const pugi::xml_node root = Root();
    if (pugi::xml_node found = FindFirst(root, steps.items, steps.count))
        return found;
    return CreatePath(root, steps, defaultText);
}

QString Settings::ResolveDefault(const SettingKey& key) {
    switch (key.dynamicDefault) {
    case DynamicDefault::None:
        return key.defaultValue;
    case DynamicDefault::Now:
        return FormatDateTimeText(m_clock.Now());
    case DynamicDefault::ModeMessage:
        return m_modeMessage ? m_modeMessage() : QString();
    case DynamicDefault::DefaultGroup:
        return GetSetting(1111);
    }
    return key.defaultValue;
}

QString Settings::GetSetting(int id, const QString& parameter) {
    return Read(id, parameter, true);
}

QString Settings::PeekSetting(int id, const QString& parameter) {
    return Read(id, parameter, false);
}

bool Settings::PeekBool(int id, const QString& parameter) {
    if (const std::optional<bool> value = ParseBool(PeekSetting(id, parameter)))
        return *value;
    const std::optional<SettingKey> key = SettingKeyTable::Lookup(id, parameter);
    return key && ParseBool(key->defaultValue).value_or(false);
}

QString Settings::Read(int id, const QString& parameter, bool create) {
    const std::optional<SettingKey> key = SettingKeyTable::Lookup(id, parameter);
    if (!key)
        return {};
    QByteArray bytes = key->path.toUtf8();
    Steps steps;
    if (!ParsePath(bytes, steps))
        return {};
    const pugi::xml_node root = Root();
    pugi::xml_node node = FindFirst(root, steps.items, steps.count);
    // A dynamic default is worked out only when it is needed: on creation or for an empty value.
    std::optional<QString> defaultText;
    if (!node) {
        defaultText = ResolveDefault(*key);
        if (!create)
            return *defaultText;
        node = CreatePath(root, steps, *defaultText);
    }
    QString text = TextContent(node);
    if (key->multiLine)
        text = LineBreaksToCrLf(text);
    if (!text.isEmpty())
        return text;
    return defaultText ? *defaultText : ResolveDefault(*key);
}

int Settings::GetInt(int id, const QString& parameter) {
    bool ok = false;
    const int value = GetSetting(id, parameter).trimmed().toInt(&ok);
    if (ok)
        return value;
    const std::optional<SettingKey> key = SettingKeyTable::Lookup(id, parameter);
    const int fallback = key ? key->defaultValue.toInt(&ok) : 0;
    return ok ? fallback : 0;
}

bool Settings::GetBool(int id, const QString& parameter) {
    if (const std::optional<bool> value = ParseBool(GetSetting(id, parameter)))
        return *value;
    const std::optional<SettingKey> key = SettingKeyTable::Lookup(id, parameter);
    return key && ParseBool(key->defaultValue).value_or(false);
}

QStringList Settings::GetList(int id, const QString& parameter) {
    return SplitBelList(GetSetting(id, parameter));
}

void Settings::SetSetting(int id, const QString& value, const QString& parameter) {
    const std::optional<SettingKey> key = SettingKeyTable::Lookup(id, parameter);
    if (!key)
        return;
    // The default is replaced at once, so there is no point in working out a dynamic one.
    pugi::xml_node node = FindOrCreateNode(key->path, QString());
    if (!node)
        return;
    RemoveChildren(node);
    if (key->multiLine) {
        pugi::xml_attribute space = node.attribute("xml:space");
        if (!space)
            space = node.append_attribute("xml:space");
        space.set_value("preserve");
    }
    node.append_child(pugi::node_pcdata).set_value(LineBreaksToCr(value).toUtf8().constData());
}

void Settings::SetSetting(int id, const char* value, const QString& parameter) {
    SetSetting(id, QString::fromUtf8(value), parameter);
}

void Settings::SetSetting(int id, int value, const QString& parameter) {
    SetSetting(id, QString::number(value), parameter);
}

void Settings::SetSetting(int id, bool value, const QString& parameter) {
    SetSetting(id, value ? kTrueText : kFalseText, parameter);
}

void Settings::SetList(int id, const QStringList& items, const QString& parameter) {
    SetSetting(id, JoinBelList(items), parameter);
}

void Settings::SetGatherer(GatherStep step, std::function<void(Settings&)> gatherer) {
    const auto index = static_cast<size_t>(step);
    if (index < m_gatherers.size())
        m_gatherers[index] = std::move(gatherer);
}

void Settings::SetModeMessageProvider(std::function<QString()> provider) {
    m_modeMessage = std::move(provider);
}

bool Settings::SaveSettings() {
    return SaveSettings(m_filePath);
}

bool Settings::SaveSettings(const QString& filePath) {
    // One guarded block: a failing gatherer skips the ones after it, never the write.
    try {
        for (const auto& gatherer : m_gatherers)
            if (gatherer)
                gatherer(*this);
    } catch (...) {
    }
    RemoveRootWhitespace();
    if (filePath.isEmpty())
        return false;
    // An unreadable file that could not be moved aside stays as it is.
    if (m_damaged && m_movedAside.isEmpty() && filePath == m_filePath)
        return false;
    // Written beside the target, flushed to disk and renamed over it: a crash or a full disk never leaves a
    // truncated file behind, and a link in the file's place is replaced, its target left alone.
    return SafeFile::WriteAtomically(filePath, ToXml());
}

QByteArray Settings::ToXml() const {
    return XmlText::Serialise(m_doc);
}

QStringList Settings::SplitBelList(const QString& text) {
    if (text.isEmpty())
        return {};
    return text.split(QChar(7));
}

QString Settings::JoinBelList(const QStringList& items) {
    return items.join(QChar(7));
}

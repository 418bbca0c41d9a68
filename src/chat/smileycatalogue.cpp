/*
 * Keeps the smiley catalogue as an XML document in memory and derives from it the code list used
 * in rendering, the HTML of the smiley window and the rows of the editor. LoadSmileys reads the
 * file into m_doc and rebuilds the codes; Apply goes the other way, writing edited rows into
 * m_doc, setting the codes and saving. Everything read from m_doc goes through ForEachEntry, so
 * positions and the entry limit agree between the views. m_doc has a root element from
 * construction on, since ResetToEmpty supplies one whenever loading fails. smileysChanged is
 * emitted only after the code list is up to date.
 */
#include "chat/smileycatalogue.h"

#include "app/safefile.h"
#include "chat/markuprenderer.h"
#include "chat/smileycodes.h"
#include "settings/settingids.h"
#include "settings/settings.h"
#include "settings/xmltext.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Used only to build an empty document; loading accepts a root element of any name.
const char* const kRootName = "VELKSmile";
const QString kSeparator = QStringLiteral("|");
const QString kRowBreak = QStringLiteral("</table></td></tr><tr><td align=\"center\"><table>");

// Whitespace-only text is kept when it is an element's only content: the window shows the text unchanged.
constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_ws_pcdata_single;

using XmlText::IsText;
using XmlText::TextContent;

QString Attribute(const pugi::xml_node& element, const char* name) {
    return QString::fromUtf8(element.attribute(name).value());
}

bool Visible(const pugi::xml_node& element) {
    // A missing attribute reads as an empty string, so an entry counts as visible unless it says
    // exactly "0".
    return std::strcmp(element.attribute("visible").value(), "0") != 0;
}

// Blanks and control characters both go, as the codes are typed on one line.
QString Trimmed(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= u' ')
        ++begin;
    while (end > begin && text[end - 1].unicode() <= u' ')
        --end;
    return text.sliced(begin, end - begin);
}

// An entry without text is known by its position among all entries, separators included.
QString CodeOf(const QString& text, int position) {
    // Blank text in the third entry gives "SMILE3". The result is never empty, so SetCodes drops
    // none of these codes.
    const QString code = Trimmed(text);
    return code.isEmpty() ? QStringLiteral("SMILE") + QString::number(position) : code;
}

// Calls f(element, position) for every child element of the root in order, counting from 1.
template <typename F> void ForEachEntry(const pugi::xml_node& root, F&& f) {
    // Only elements advance the position; a comment between two entries leaves the numbering
    // alone. The walk ends once kMaxEntries elements have been handed out.
    int position = 0;
    for (pugi::xml_node node = root.first_child(); node && position < SmileyCatalogue::kMaxEntries;
         node = node.next_sibling())
        if (node.type() == pugi::node_element)
            f(node, ++position);
}

// pugixml frees a subtree recursively; taking it apart leaf by leaf keeps a deeply nested entry harmless.
void RemoveSubtree(pugi::xml_node element) {
    // Goes down to the first leaf, removes it, climbs to its parent and goes down again. For an
    // entry with children b and c the order is b, c, entry, so remove_child only ever gets a node
    // without children.
    pugi::xml_node node = element;
    while (node.first_child())
        node = node.first_child();
    while (true) {
        // The parent must be fetched before the removal, which invalidates the node.
        pugi::xml_node parent = node.parent();
        const bool last = node == element;
        parent.remove_child(node);
        if (last)
            return;
        node = parent;
        while (node.first_child())
            node = node.first_child();
    }
}

// Reads at most the size limit; anything that is not a plain file (a pipe, a device) is not opened.
bool ReadCatalogue(const QString& path, QByteArray& data) {
    SafeFile::ReadResult read = SafeFile::ReadRegular(path, SmileyCatalogue::kMaxFileSize);
    // The data is handed over whatever the status; callers must look at the result before using
    // it.
    data = std::move(read.data);
    return read.status == SafeFile::ReadStatus::Ok;
}

// The names of the folder's files with one of the extensions, sorted as a person reads them.
QStringList FolderFiles(const QString& folder, const QStringList& extensions) {
    QStringList names;
    QDirIterator it(folder, QDir::Files);
    // The limit counts matching names and applies before sorting, so in a larger folder the
    // directory order decides which names are kept.
    while (it.hasNext() && names.size() < SmileyCatalogue::kMaxChoices) {
        const QFileInfo info = it.nextFileInfo();
        if (extensions.contains(info.suffix(), Qt::CaseInsensitive))
            names << info.fileName();
    }
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        // Names differing only in case fall back to an exact comparison, which keeps the order
        // fixed: "A.gif" comes before "a.gif".
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
    return names;
}

} // namespace

SmileyCatalogue::SmileyCatalogue(Settings& settings, SmileyCodes& codes, const QString& programFolder,
                                 QObject* parent)
    : QObject(parent), m_settings(settings), m_codes(codes) {
    QString folder = programFolder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    m_smileyFolder = folder + QStringLiteral("Smile/");
    m_soundFolder = folder + QStringLiteral("Sounds/");
    // Gives Root() an element to return even before LoadSmileys is called.
    ResetToEmpty();
}

QString SmileyCatalogue::FilePath() const {
    return m_smileyFolder + QLatin1String(kFileName);
}

bool SmileyCatalogue::IsSafeFileName(const QString& name) {
    // Any ".." is refused, even inside a name such as "a..gif". An empty name passes: as a sound
    // it means none, and as a picture it yields the folder itself, which BuildCodes turns away
    // because it is not a file.
    return !name.contains(u'/') && !name.contains(QLatin1String("..")) && !name.startsWith(u'.') &&
           !name.contains(QChar(0));
}

pugi::xml_node SmileyCatalogue::Root() const {
    return m_doc.document_element();
}

void SmileyCatalogue::ResetToEmpty() {
    m_doc.reset();
    m_doc.append_child(kRootName);
}

void SmileyCatalogue::LoadSmileys() {
    QByteArray data;
    // The checks run in order and the first failure empties the document, so a failed reload also
    // discards what was loaded before. pugixml parses its own copy of the buffer, so data may go
    // out of scope afterwards.
    if (!ReadCatalogue(FilePath(), data) ||
        !m_doc.load_buffer(data.constData(), static_cast<size_t>(data.size()), kParseFlags) ||
        !m_doc.document_element() || !XmlText::DepthWithin(m_doc))
        ResetToEmpty();
    // Must come before the signal, as ToolSmilesHint counts the codes.
    BuildCodes();
    Q_EMIT smileysChanged();
}

void SmileyCatalogue::BuildCodes() {
    QList<SmileyCode> codes;
    ForEachEntry(Root(), [&](const pugi::xml_node& entry, int position) {
        const QString file = Attribute(entry, "file");
        // A file named "|" may exist here, unlike on the system the catalogues come from.
        if (file == kSeparator || !IsSafeFileName(file) || !QFileInfo(m_smileyFolder + file).isFile())
            return;
        const QString sound = Attribute(entry, "sound");
        // Hidden entries are listed too, with the flag set, and an unsafe sound name costs the
        // entry only its sound. The position includes separators, as in Apply, so fallback codes
        // match after a reload.
        codes << SmileyCode{CodeOf(TextContent(entry), position), file,
                            IsSafeFileName(sound) ? sound : QString(), !Visible(entry)};
    });
    m_codes.SetCodes(std::move(codes));
}

void SmileyCatalogue::SaveSmileys() {
    // On a first save the folder may not exist yet, and the file could not be written without it.
    QDir().mkpath(m_smileyFolder);
    // Indented as the shipped catalogue is: loading refuses deep documents, so the indent stays small.
    SafeFile::WriteAtomically(FilePath(), XmlText::Serialise(m_doc, "  "));
    Q_EMIT smileysChanged();
}

QString SmileyCatalogue::ToolSmilesHint() const {
    // Hidden smileys are included in the number.
    return QStringLiteral(":)  [%1]").arg(m_codes.Codes().size());
}

// A name that would leave the smiley folder is drawn as a missing picture.
QString SmileyCatalogue::PictureSource(const QString& file) const {
    return MarkupRenderer::EscapeHtml(m_smileyFolder + (IsSafeFileName(file) ? file : QString()));
}

QList<TSmileCategory> SmileyCatalogue::SmileCategories(bool showHidden) const {
    QList<TSmileCategory> categories;
    TSmileCategory current;
    ForEachEntry(Root(), [&](const pugi::xml_node& entry, int) {
        const QString text = TextContent(entry);
        if (Attribute(entry, "file") == kSeparator) {
            // The text is compared untrimmed: exactly "|" only breaks the row within the current
            // category, anything else becomes a category name.
            if (text == kSeparator) {
                current.html += kRowBreak;
                return;
            }
            // Entries before the first named separator join the first category.
            if (!current.html.isEmpty() && !current.name.isEmpty()) {
                categories << current;
                current = {};
            }
            current.name = text;
            return;
        }
        // Counted before the visibility test, so three entries with one hidden give the caption "2
        // / 3 ".
        ++current.total;
        if (!showHidden && !Visible(entry))
            return;
        const QString code = MarkupRenderer::EscapeHtml(text);
        current.html += QStringLiteral("<td align=\"center\"><a href=\"") + code +
                        QStringLiteral("\"><img align=\"absmiddle\" src=\"") +
                        PictureSource(Attribute(entry, "file")) + QStringLiteral("\" alt=\"") + code +
                        QStringLiteral("\" border=0></a></td>");
        ++current.shown;
    });
    // The last category has no separator after it and is added here, even when empty. An empty
    // catalogue therefore yields one category with this default name and the caption "0 / 0 ".
    if (current.name.isEmpty())
        current.name = QStringLiteral("VelkChat Smiles");
    categories << current;
    return categories;
}

QString SmileyCatalogue::CategoryDocument(const TSmileCategory& category) {
    return QStringLiteral("<html><center><table>") + category.html +
           QStringLiteral("</table></center></html>");
}

QString SmileyCatalogue::CategoryCaption(const TSmileCategory& category) {
    return QString::number(category.shown) + QStringLiteral(" / ") + QString::number(category.total) +
           QLatin1Char(' ');
}

// Peeked, not created: a catalogue full of category names must not grow the settings document.
bool SmileyCatalogue::CategoryCollapsed(const QString& name) const {
    return m_settings.PeekBool(SettingId::CatCollapsed, name);
}

void SmileyCatalogue::SetCategoryCollapsed(const QString& name, bool collapsed) {
    m_settings.SetSetting(SettingId::CatCollapsed, collapsed, name);
}

QList<SmileRow> SmileyCatalogue::Rows() const {
    QList<SmileRow> rows;
    ForEachEntry(Root(), [&](const pugi::xml_node& entry, int) {
        // The code is the raw text, without trimming or the "SMILE" fallback, so the editor shows
        // what the element really holds.
        rows << SmileRow{TextContent(entry), Attribute(entry, "file"), Attribute(entry, "sound"),
                         Visible(entry)};
    });
    return rows;
}

// Works from the rows passed in and not from m_doc, so edits show before they are applied.
QString SmileyCatalogue::PreviewHtml(const QList<SmileRow>& rows, bool showHidden) const {
    QString html = QStringLiteral("<html><table border=\"0\"><td  align=\"center\"><table>");
    for (const SmileRow& row : rows) {
        if (row.IsSeparator()) {
            // A separator ends the inner table and its row, adds a heading row unless its code is
            // "|", and opens a new inner table for the pictures that follow.
            html += QStringLiteral("</td></table></td></tr>");
            if (row.code != kSeparator)
                html += QStringLiteral("<tr><td  align=\"center\"><b>") +
                        MarkupRenderer::EscapeHtml(row.code) + QStringLiteral("</b></td></tr>");
            html += QStringLiteral("<tr><td align=\"center\"><table>");
        } else if (row.visible || showHidden) {
            const QString code = MarkupRenderer::EscapeHtml(row.code);
            html += QStringLiteral("<td align=\"center\"><a href=\"") + code +
                    QStringLiteral("\"><img src=\"") + PictureSource(row.file) + QStringLiteral("\" alt=\"") +
                    code + QStringLiteral("\" border=0></td>");
        }
    }
    html += QStringLiteral("</table></html>");
    return html;
}

void SmileyCatalogue::Apply(const QList<SmileRow>& rows) {
    pugi::xml_node root = Root();
    for (pugi::xml_node node = root.first_child(); node;) {
        // The next sibling is taken first because the node is gone after RemoveSubtree. Children
        // that are not elements, such as comments, stay, and the new entries are appended after
        // them.
        const pugi::xml_node next = node.next_sibling();
        if (node.type() == pugi::node_element)
            RemoveSubtree(node);
        node = next;
    }
    QList<SmileyCode> codes;
    int position = 0;
    for (const SmileRow& row : rows) {
        // Separators advance the position too, which keeps the fallback codes equal to those
        // BuildCodes gives.
        ++position;
        pugi::xml_node entry = root.append_child("smile");
        // A row without a code gets no text node and reads back as empty text.
        if (!row.code.isEmpty())
            entry.append_child(pugi::node_pcdata).set_value(row.code.toUtf8().constData());
        entry.append_attribute("file").set_value(row.file.toUtf8().constData());
        entry.append_attribute("sound").set_value(row.sound.toUtf8().constData());
        entry.append_attribute("visible").set_value(row.visible ? "1" : "0");
        // Pictures are not looked for, but a name leaving the folder never reaches the renderer.
        if (!row.IsSeparator() && IsSafeFileName(row.file))
            codes << SmileyCode{CodeOf(row.code, position), row.file,
                                IsSafeFileName(row.sound) ? row.sound : QString(), !row.visible};
    }
    // Set before saving, because SaveSmileys emits the signal that makes the hint due. A code
    // whose picture is missing stays listed until the next LoadSmileys.
    m_codes.SetCodes(std::move(codes));
    SaveSmileys();
}

QStringList SmileyCatalogue::PictureChoices(const QString& current) const {
    static const QStringList kExtensions = {QStringLiteral("gif"), QStringLiteral("bmp"),
                                            QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                            QStringLiteral("png")};
    // The current name comes first even if no such file exists, and appears a second time if the
    // folder has it.
    return QStringList{current, kSeparator} + FolderFiles(m_smileyFolder, kExtensions);
}

QStringList SmileyCatalogue::SoundChoices(const QString& current) const {
    static const QStringList kExtensions = {QStringLiteral("wav")};
    return QStringList{current} + FolderFiles(m_soundFolder, kExtensions);
}

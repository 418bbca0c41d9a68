#pragma once

#include <QTreeWidget>
#include <functional>

class ChatCore;

// The links panel under the network list: the collected and typed-in links. Its header's buttons switch
// collecting links from chat, ask for a new link and delete the selected ones; a double click opens a link.
class LinksTree : public QTreeWidget {
    Q_OBJECT
public:
    enum Column { LinkColumn, CollectColumn, AddColumn, DeleteColumn, ColumnCount };

    explicit LinksTree(ChatCore& core, QWidget* parent = nullptr);

    // Opens a link the way chat pages do (the main window's pages set it).
    std::function<void(const QString& link)> openLink;
    QStringList SelectedLinks() const;
    // What a click on a header column does.
    void HeaderClicked(int column);
    // The header's caption and its buttons' hints in the language in force.
    void ApplyTexts();

private:
    void Reload();
    void ApplyCollectButton();

    ChatCore& m_core;
};

#pragma once

#include "ui/optionspage.h"

#include <optional>

class QListWidget;

// Channels: the favourite channels (ticked ones are joined at start) with their passwords, the channels
// open now, and whether others see this user's channels.
class OptionsChannelsPage : public OptionsPage {
    Q_OBJECT
public:
    explicit OptionsChannelsPage(OptionsModel& model, QWidget* parent = nullptr);

    void Read() override;
    void RefreshDerivedTexts() override;

    QListWidget* Favourites() const { return m_favourites; }
    QListWidget* Active() const { return m_active; }

    // The name and the password typed for a new favourite (dialogs by default); nullopt cancels.
    std::function<std::optional<QString>(const QString& label, bool secret)> askText;

private:
    void FillFavourites(int selected);
    void FillActive();
    void AddFavourite(bool withPassword);

    QListWidget* m_favourites = nullptr;
    QListWidget* m_active = nullptr;
};

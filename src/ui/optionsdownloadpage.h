#pragma once

#include "ui/optionspage.h"

// Download: the inbox folder, the inbox limit per user, the download options and what follows a download.
class OptionsDownloadPage : public OptionsPage {
    Q_OBJECT
public:
    explicit OptionsDownloadPage(OptionsModel& model, QWidget* parent = nullptr);
};

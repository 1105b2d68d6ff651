// What the dialog shows outside itself: message boxes and the help page.
// Tests put recorders in their place.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>

class QWidget;

namespace m2quom {

struct DialogPorts {
    // A message box with this title and text, owned by the dialog.
    std::function<void(QWidget* owner, const QString& title, const QString& text)> message;
    // Opens a page in the desktop's browser; false when that failed.
    std::function<bool(const QUrl& url)> openUrl;

    static DialogPorts desktop();
};

} // namespace m2quom

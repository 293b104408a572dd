#pragma once

#include <QString>

class QApplication;

// The application title, the caption of the program's message boxes.
inline constexpr char16_t ApplicationTitle[] = u"Ostrelin";

// The "Windows10 Blue" look, built into the program's resources.
inline constexpr char16_t VisualStyleResource[] = u":/styles/Windows10Blue.qss";

// Applies a style sheet to the whole application. When it cannot be read, a warning is
// logged and the application keeps the system look. Returns whether the style was applied.
bool ApplyVisualStyle(QApplication &app, const QString &styleSheetPath);

// Start-up before the window exists: the program's font, Qt's Chinese translations, the
// visual style, then the application title. The title
// is set as the application name, not the display name: Qt appends a display name to every
// window caption, and the main window's caption must stay exactly the product and version.
void PrepareApplication(QApplication &app);

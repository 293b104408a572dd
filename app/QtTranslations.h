#pragma once

class QApplication;

// Installs Qt's own Chinese (zh_CN) translations, so the standard texts Qt draws itself (the
// edit boxes' context menus, the message boxes' buttons) match the window's language whatever
// the system's locale. They are looked for in Qt's translations folder, then where a Windows
// deployment puts them: translations/ beside the program or beside its folder, or the
// program's own folder.
// Returns whether they were found; without them Qt keeps its English texts.
bool InstallQtTranslations(QApplication &app);

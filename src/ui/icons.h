#pragma once

#include <QIcon>
#include <QList>

namespace ferrox {

/// The images of the object trees, in the order the trees use them: database, "Tables",
/// "Views", a table, a view.
const QList<QIcon>& DBObjectImages();

/// The program's small pictures, drawn here so the window needs no icon theme.
enum class TGlyph { Logon, Logoff, Wizard, Query, Session, Task, Open };
QIcon GlyphIcon(TGlyph glyph);

}  // namespace ferrox

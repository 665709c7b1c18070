/*
 * Draws every picture the window needs in code on a transparent 32 by 32 pixel canvas, so no image
 * files or icon theme are needed. The tree images are built once and kept. Toolbar glyphs are
 * rounded coloured badges with a white symbol, drawn again on each GlyphIcon call.
 */
#include "ui/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace ferrox {

namespace {

// Width and height in pixels of every icon; all drawing coordinates below assume this size.
constexpr int kSize = 32;

QPixmap Canvas() {
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

// A cylinder: body rectangle, bottom ellipse, then a light top ellipse drawn last so it sits over
// the body.
QIcon DatabaseIcon() {
  QPixmap pixmap = Canvas();
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(30, 80, 140), 2));
  painter.setBrush(QColor(90, 150, 210));
  painter.drawRect(QRectF(6, 8, 20, 16));
  painter.drawEllipse(QRectF(6, 20, 20, 8));
  // The borderless fill paints over the body's inner area, including the upper arc of the bottom
  // ellipse, so mostly its lower arc shows as the base. The top ellipse and both side lines are
  // stroked after it.
  painter.setPen(Qt::NoPen);
  painter.drawRect(QRectF(7, 9, 18, 15));
  painter.setPen(QPen(QColor(30, 80, 140), 2));
  painter.setBrush(QColor(150, 195, 235));
  painter.drawEllipse(QRectF(6, 4, 20, 8));
  painter.drawLine(QPointF(6, 8), QPointF(6, 24));
  painter.drawLine(QPointF(26, 8), QPointF(26, 24));
  return QIcon(pixmap);
}

// The folder outline is a closed path whose raised part on the upper left forms its tab. The inner
// rectangle takes the colour passed in, so one shape serves both the "Tables" and the "Views"
// folder.
QIcon FolderIcon(const QColor& tab) {
  QPixmap pixmap = Canvas();
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(150, 110, 20), 1.5));
  painter.setBrush(QColor(240, 200, 90));
  QPainterPath folder;
  folder.moveTo(3, 9);
  folder.lineTo(12, 9);
  folder.lineTo(15, 12);
  folder.lineTo(29, 12);
  folder.lineTo(29, 27);
  folder.lineTo(3, 27);
  folder.closeSubpath();
  painter.drawPath(folder);
  painter.setBrush(tab);
  painter.drawRect(QRectF(14, 16, 12, 8));
  return QIcon(pixmap);
}

// Drawn without antialiasing, so the one-pixel grid lines stay sharp: a green header band, row
// lines at y 17 and 22, and column lines at x 12 and 20 below the header.
QIcon TableIcon() {
  QPixmap pixmap = Canvas();
  QPainter painter(&pixmap);
  painter.setPen(QPen(QColor(40, 90, 50), 1.5));
  painter.setBrush(Qt::white);
  painter.drawRect(QRectF(4, 6, 24, 20));
  painter.fillRect(QRectF(5, 7, 23, 5), QColor(80, 160, 90));
  for (int y : {17, 22}) painter.drawLine(QPointF(4, y), QPointF(28, y));
  painter.drawLine(QPointF(12, 12), QPointF(12, 26));
  painter.drawLine(QPointF(20, 12), QPointF(20, 26));
  return QIcon(pixmap);
}

QIcon ViewIcon() {
  QPixmap pixmap = Canvas();
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(110, 60, 140), 1.5));
  painter.setBrush(Qt::white);
  painter.drawRect(QRectF(4, 6, 24, 20));
  painter.setBrush(QColor(170, 120, 200));
  painter.drawEllipse(QRectF(9, 11, 14, 10));
  painter.setBrush(QColor(60, 30, 80));
  painter.drawEllipse(QRectF(13.5, 13.5, 5, 5));
  return QIcon(pixmap);
}

// The outline uses a darker shade of the fill colour.
QIcon Badge(const QColor& color, const QString& symbol) {
  QPixmap pixmap = Canvas();
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(color.darker(140));
  painter.setBrush(color);
  painter.drawRoundedRect(QRectF(2, 2, 28, 28), 7, 7);
  QFont font = painter.font();
  font.setBold(true);
  // Longer text gets a smaller font so it fits: "SQL" has three characters and is drawn at 12
  // pixels, while a one-character symbol is drawn at 18.
  font.setPixelSize(symbol.size() > 1 ? 12 : 18);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(QRectF(2, 2, 28, 28), Qt::AlignCenter, symbol);
  return QIcon(pixmap);
}

}  // namespace

// Built once on first use. The folder tab colours match the header of the table icon and the fill
// of the view icon. Index 0, the database, is also the main window's icon.
const QList<QIcon>& DBObjectImages() {
  static const QList<QIcon> images = {DatabaseIcon(), FolderIcon(QColor(80, 160, 90)),
                                      FolderIcon(QColor(170, 120, 200)), TableIcon(), ViewIcon()};
  return images;
}

QIcon GlyphIcon(TGlyph glyph) {
  switch (glyph) {
    case TGlyph::Logon:
      return Badge(QColor(40, 140, 70), QString::fromUtf8("\u25B6"));
    case TGlyph::Logoff:
      return Badge(QColor(180, 60, 50), QString::fromUtf8("\u25A0"));
    case TGlyph::Wizard:
      return Badge(QColor(60, 100, 180), QString::fromUtf8("\u2192"));
    case TGlyph::Query:
      return Badge(QColor(200, 130, 30), "SQL");
    case TGlyph::Session:
      return Badge(QColor(90, 110, 130), QString::fromUtf8("\u2630"));
    case TGlyph::Task:
      return Badge(QColor(120, 80, 160), QString::fromUtf8("\u2605"));
    case TGlyph::Open:
      return Badge(QColor(90, 110, 130), QString::fromUtf8("\u2026"));
  }
  // Reached only for a value outside the enumeration; the result is a null icon.
  return {};
}

}  // namespace ferrox

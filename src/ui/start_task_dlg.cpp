/*
 * Builds the start dialog: two groups of four link rows, one per session kind, each of which
 * closes the dialog and then runs a command the caller supplied. The three caption and name arrays
 * and kSessionKinds are parallel, indexed by the same kind from 0 to 3. Each saved-session row
 * adds a split button whose menu lists that kind's recent files, read once when the dialog is
 * built. A checkbox writes the show-on-start setting on every click.
 */
#include "ui/start_task_dlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/app.h"
#include "app/session_object_factory.h"
#include "app/startup.h"
#include "options/task_session.h"
#include "platform/mru_list.h"
#include "platform/settings_store.h"
#include "ui/icons.h"

namespace ferrox {

namespace {

constexpr std::array<const char*, 4> kWizardCaptions = {
    "Table To Table", "Query To Table", "Tables To Tables", "Similar Tables To Table"};
constexpr std::array<const char*, 4> kWizardNames = {
    "lnkWizardTable", "lnkWizardQuery", "lnkWizardAllTables", "lnkWizardSimilarTables"};
constexpr std::array<const char*, 4> kSessionNames = {"lnkOpenTable", "lnkOpenQuery",
                                                      "lnkOpenAllTables", "lnkOpenSimilarTables"};

// A link-styled label: a caption that reads as a link and runs its command when clicked.
QLabel* NewLink(const QString& caption, const char* name, QWidget* parent) {
  // The caption is HTML-escaped before it is wrapped in a dummy link, so characters such as "<"
  // show as text; a click emits linkActivated, which the caller connects.
  auto* link = new QLabel("<a href=\"#\">" + caption.toHtmlEscaped() + "</a>", parent);
  link->setObjectName(name);
  link->setAccessibleName(caption);
  link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  link->setCursor(Qt::PointingHandCursor);
  return link;
}

QLabel* NewIconLabel(TGlyph glyph, QWidget* parent) {
  auto* icon = new QLabel(parent);
  icon->setPixmap(GlyphIcon(glyph).pixmap(24, 24));
  return icon;
}

}  // namespace

// Returns an empty list when there is no application instance, no session factory, or no registry
// key for the kind; otherwise it reads the recent list stored under the product key plus that
// kind's key.
QStringList RecentSessionFiles(const std::string& convertType) {
  QStringList files;
  if (!TConvertApp::HasInstance()) return files;
  auto* factory = TConvertApp::Instance().SessionObjectFactory();
  if (!factory) return files;
  std::string key = factory->GetSessionFileSetting(convertType).RegistryKey;
  if (key.empty()) return files;
  TSettingsStore store;
  TMruList list(store, std::string(kProductRegistryKey) + "\\" + key);
  for (const auto& file : list.Items()) files << QString::fromStdString(file);
  return files;
}

TStartTaskDlg::TStartTaskDlg(Commands commands, QWidget* parent)
    : QDialog(parent), commands_(std::move(commands)) {
  setObjectName("StartTaskDlg");
  setWindowTitle("Start a task - MysqlFerrox");
  auto* groups = new QHBoxLayout;
  groups->addWidget(BuildWizardGroup());
  groups->addWidget(BuildSessionGroup());

  chkNotShow_ = new QCheckBox("Do not show on start", this);
  chkNotShow_->setObjectName("chkNotShow");
  TSettingsStore store;
  // The box means the opposite of the stored setting, so the value is inverted here on read and
  // again on write below.
  chkNotShow_->setChecked(!ReadShowStartDialog(store));
  connect(chkNotShow_, &QCheckBox::clicked, this, [](bool checked) {
    TSettingsStore settings;
    WriteShowStartDialog(settings, !checked);
  });
  auto* close = new QPushButton("Close", this);
  close->setObjectName("btnClose");
  // Close rejects, while starting any command accepts, so callers can tell the two outcomes apart
  // by the dialog's result.
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(chkNotShow_);
  bottom->addStretch();
  bottom->addWidget(close);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(groups);
  layout->addLayout(bottom);
}

QWidget* TStartTaskDlg::BuildWizardGroup() {
  auto* group = new QGroupBox("Wizard", this);
  group->setObjectName("grpWizard");
  auto* grid = new QGridLayout(group);
  for (int kind = 0; kind < 4; ++kind) {
    QLabel* link = NewLink(kWizardCaptions[kind], kWizardNames[kind], group);
    // Copied for each row, so each lambda keeps its own kind after the loop ends.
    std::string type = kSessionKinds[kind];
    connect(link, &QLabel::linkActivated, this,
            [this, type] { RunAndClose([this, type] { commands_.RunWizard(type); }); });
    grid->addWidget(NewIconLabel(TGlyph::Wizard, group), kind, 0);
    grid->addWidget(link, kind, 1);
  }
  grid->setColumnStretch(1, 1);
  return group;
}

QWidget* TStartTaskDlg::BuildSessionGroup() {
  auto* group = new QGroupBox("Open Saved Session", this);
  group->setObjectName("grpSession");
  auto* grid = new QGridLayout(group);
  for (int kind = 0; kind < 4; ++kind) {
    QLabel* link = NewLink(kWizardCaptions[kind], kSessionNames[kind], group);
    std::string type = kSessionKinds[kind];
    // Opens with an empty file name, which per the Commands contract asks for the file first; both
    // the link and the button's main part use it.
    auto openChosen = [this, type] {
      RunAndClose([this, type] { commands_.OpenSession(type, ""); });
    };
    connect(link, &QLabel::linkActivated, this, openChosen);

    auto* arrow = new QToolButton(group);
    arrow->setObjectName(QString(kSessionNames[kind]) + "Recent");
    arrow->setText("...");
    arrow->setAccessibleName(QString("Recent ") + kWizardCaptions[kind] + " sessions");
    // MenuButtonPopup splits the button: its main part emits clicked, and its arrow drops down the
    // recent-files menu.
    arrow->setPopupMode(QToolButton::MenuButtonPopup);
    auto* menu = new QMenu(arrow);
    for (const QString& file : RecentSessionFiles(type)) {
      // The full name as it stands: no "&" of a file name may turn into an accelerator.
      QString caption = file;
      caption.replace("&", "&&");
      menu->addAction(caption, this, [this, type, file] {
        RunAndClose([this, type, file] { commands_.OpenSession(type, file); });
      });
    }
    arrow->setMenu(menu);
    // Kept so that RecentMenu can return the menu of a kind.
    recentMenus_[kind] = menu;
    connect(arrow, &QToolButton::clicked, this, openChosen);

    grid->addWidget(NewIconLabel(TGlyph::Session, group), kind, 0);
    grid->addWidget(link, kind, 1);
    grid->addWidget(arrow, kind, 2);
  }
  grid->setColumnStretch(1, 1);
  return group;
}

void TStartTaskDlg::RunAndClose(const std::function<void()>& command) {
  // The dialog closes first, so what the command opens is not behind it.
  accept();
  command();
}

}  // namespace ferrox

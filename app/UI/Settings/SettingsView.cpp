/*
 * Builds the Settings page from a SettingsEnvironment that it moves into env_ and consults for
 * every read and change, so each optional callback is checked before use and falls back when
 * empty. The constructor stacks three parts from top to bottom: the general form (tray style, open
 * at login, update checks, history path), a SystemProcessesSection given the helper controls and
 * the worker runner, and the command-line group with its install button and copyable snippets.
 * Login changes run on the main thread and read the entry back, so the toggle shows what really
 * holds. Installing the tool goes through runOffMainThread, and showInstalling blocks a second
 * start until the result returns.
 */
#include "app/UI/Settings/SettingsView.h"

#include "app/Core/Values/L10n.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Typography.h"
#include "app/UI/Settings/OffMainThread.h"
#include "app/UI/Settings/SystemProcessesSection.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvalis {
namespace {

// The window is 520 wide; an error stays on one line inside the form.
constexpr int oneLineWidth = 440;

// Plain text format shows any markup in the text literally. The secondary color goes into the
// palette's WindowText role, the color QLabel draws its text in.
QLabel* secondaryCallout(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Typography::font(Typography::TextStyle::callout));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Style::secondaryText(palette));
    label->setPalette(palette);
    return label;
}

// A snippet's text on a softly filled rounded rectangle.
class SnippetText final : public QLabel {
public:
    // Expanding width with Maximum height means the layout never stretches the label taller than
    // its size hint, and resizeEvent then pins the height to the wrapped text. The 8-pixel margins
    // keep the text clear of the rounded edges painted in paintEvent.
    SnippetText(const QString& text, QWidget* parent) : QLabel(text, parent)
    {
        setTextFormat(Qt::PlainText);
        setFont(Typography::monospaced(12));
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setWordWrap(true);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setContentsMargins(8, 8, 8, 8);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    }

protected:
    // A wrapped label guesses its height before it knows its width; once it does, it takes
    // exactly what its lines need.
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        // A result of zero or less is ignored. The inequality check stops the loop:
        // setFixedHeight(52) on a 30-high label causes another resize, where needed is 52 and
        // matches the height, so nothing more happens.
        const int needed = heightForWidth(width());
        if (needed > 0 && needed != height()) setFixedHeight(needed);
    }

    void paintEvent(QPaintEvent* event) override
    {
        // Fills a rounded rectangle of radius 6 over the whole widget, using the quaternary fill
        // at half opacity.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(shape, Style::withOpacity(Style::quaternaryFill(palette()), 0.5));
        // The painter is ended before QLabel::paintEvent, because that call opens its own painter
        // on the same widget to draw the text over the fill.
        painter.end();
        QLabel::paintEvent(event);
    }
};

} // namespace

// The widgets appear in the order they are added. generalGroup and commandLineGroup read env_,
// which the initializer list has already filled before the body runs.
SettingsView::SettingsView(SettingsEnvironment environment, QWidget* parent)
    : QWidget(parent), env_(std::move(environment))
{
    setObjectName(QStringLiteral("SettingsView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);
    layout->addWidget(generalGroup());
    // The section gets its own copy of the helper controls and the same worker runner that install
    // uses.
    helperSection_ = new SystemProcessesSection(env_.helper, env_.runUserInitiated, this);
    layout->addWidget(helperSection_);
    layout->addWidget(commandLineGroup());
    layout->addStretch();
}

QWidget* SettingsView::generalGroup()
{
    auto* group = new QGroupBox(this);
    auto* form = new QFormLayout(group);

    menuBarPicker_ = new QComboBox(group);
    // Without a reader, icon is taken as the current style. Each item stores the style's raw value
    // as its data, and the handler below maps that back. The matching item becomes current while
    // the list is filled.
    const MenuBarStyle current = env_.menuBarStyle ? env_.menuBarStyle() : MenuBarStyle::icon;
    for (MenuBarStyle style : allCases<MenuBarStyle>()) {
        menuBarPicker_->addItem(title(style), rawValue(style));
        if (style == current) menuBarPicker_->setCurrentIndex(menuBarPicker_->count() - 1);
    }
    // activated fires only when the user picks an item, so the setCurrentIndex calls above store
    // nothing.
    connect(menuBarPicker_, &QComboBox::activated, this, [this](int index) {
        // fromRawValue gives an empty result for data it cannot map. In that case, or when no
        // setter is given, the choice is shown but not stored.
        const auto style = fromRawValue<MenuBarStyle>(menuBarPicker_->itemData(index).toString());
        if (style && env_.setMenuBarStyle) env_.setMenuBarStyle(*style);
    });
    // The row's label is the box's buddy, which is how a screen reader names it here.
    form->addRow(L10n::tr("Tray icon shows"), menuBarPicker_);
    menuBarPicker_->setAccessibleName(L10n::tr("Tray icon shows"));

    loginToggle_ = new QCheckBox(L10n::tr("Open at login"), group);
    // The box starts unchecked when no login item is supplied.
    loginToggle_->setChecked(env_.loginItem && env_.loginItem->isEnabled());
    // Only the user's clicks change the entry, never the first value or a put-back.
    connect(loginToggle_, &QCheckBox::clicked, this, &SettingsView::setLaunchAtLogin);
    form->addRow(loginToggle_);
    // The red error line under the toggle. It stays hidden until setLaunchAtLogin reports a
    // failure.
    loginError_ = new QLabel(group);
    loginError_->setTextFormat(Qt::PlainText);
    loginError_->setFont(Typography::font(Typography::TextStyle::callout));
    QPalette errorPalette = loginError_->palette();
    errorPalette.setColor(QPalette::WindowText, Style::color(Style::NamedColor::red, errorPalette));
    loginError_->setPalette(errorPalette);
    loginError_->hide();
    form->addRow(loginError_);

    // Only where the app updates itself: where packages bring its updates a switch would do nothing.
    if (env_.setAutomaticallyChecks) {
        updatesToggle_ = new QCheckBox(L10n::tr("Automatically check for updates"), group);
        // If only the setter is given, the box starts unchecked.
        updatesToggle_->setChecked(env_.automaticallyChecks && env_.automaticallyChecks());
        // The lambda calls the setter without a check, because the box exists only inside this
        // branch, where the setter is known to be set.
        connect(updatesToggle_, &QCheckBox::clicked, this, [this](bool on) { env_.setAutomaticallyChecks(on); });
        form->addRow(updatesToggle_);
    }

    // The path is selectable so it can be copied. An empty historyPath shows an empty row.
    auto* history = new QLabel(env_.historyPath, group);
    history->setObjectName(QStringLiteral("historyPath"));
    history->setTextFormat(Qt::PlainText);
    history->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    history->setWordWrap(true);
    form->addRow(L10n::tr("History file"), history);
    return group;
}

// Receives the box's new state after a click. With no loginItem, actual stays equal to the request
// and no error appears. With one, any error from setEnabled is kept and the real state is read
// back. Example: the user checks the box and setEnabled returns no error, but isEnabled is still
// false. The states differ, so the generic message is used and the box goes back to unchecked.
void SettingsView::setLaunchAtLogin(bool enabled)
{
    std::optional<QString> error;
    bool actual = enabled;
    if (env_.loginItem) {
        error = env_.loginItem->setEnabled(enabled);
        // The toggle shows what will really happen at the next login.
        actual = env_.loginItem->isEnabled();
    }
    if (actual != enabled && !error) error = L10n::tr("The change did not take effect.");
    loginToggle_->setChecked(actual);
    loginError_->setVisible(error.has_value());
    if (error) {
        // simplified folds a multi-line error into single spaces. The visible text is elided to
        // oneLineWidth pixels, and the tooltip keeps the full line.
        const QString line = L10n::format("Could not change Open at login: %@", error->simplified());
        loginError_->setText(loginError_->fontMetrics().elidedText(line, Qt::ElideRight, oneLineWidth));
        loginError_->setToolTip(line);
    }
}

QWidget* SettingsView::commandLineGroup()
{
    // A group title reads "&" as a mnemonic marker.
    auto* group = new QGroupBox(L10n::tr("Command line & agents").replace(u'&', QStringLiteral("&&")), this);
    auto* layout = new QVBoxLayout(group);
    layout->setSpacing(10);

    // The titles stack on the left with stretch 1, so the Install button keeps its natural width
    // at the right, aligned with the first title.
    auto* toolRow = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* toolTitle = new QLabel(L10n::tr("Command line tool"), group);
    titles->addWidget(toolTitle);
    titles->addWidget(
        secondaryCallout(L10n::tr("Links orvalis into ~/.local/bin so you can run orvalis status in a terminal."), group));
    toolRow->addLayout(titles, 1);
    installButton_ = new QPushButton(L10n::tr("Install"), group);
    connect(installButton_, &QPushButton::clicked, this, &SettingsView::install);
    toolRow->addWidget(installButton_, 0, Qt::AlignTop);
    layout->addLayout(toolRow);

    // Holds the message the installer returns. It stays empty and hidden until the first install
    // finishes, and is selectable so its text can be copied.
    installMessage_ = secondaryCallout(QString(), group);
    installMessage_->setObjectName(QStringLiteral("installMessage"));
    installMessage_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    installMessage_->hide();
    layout->addWidget(installMessage_);

    // Each snippet shows and copies the environment's text exactly as given.
    layout->addWidget(snippet(L10n::tr("Add to Claude Code"), env_.claudeCommand));
    layout->addWidget(snippet(L10n::tr("Other MCP clients"), env_.mcpEntry));
    layout->addWidget(secondaryCallout(L10n::tr("While Orvalis runs, agents can read the health score, top apps and "
                                                "dev servers, and ask to quit an app or stop a server: Orvalis asks "
                                                "you first."),
                                       group));
    return group;
}

// Builds a titled block: a header row with the title and a Copy button, then the text in a
// SnippetText. The lambda captures text by value, so the button copies the string as it was when
// the block was built.
QWidget* SettingsView::snippet(const QString& title, const QString& text)
{
    auto* box = new QWidget(this);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* header = new QHBoxLayout;
    header->addWidget(new QLabel(title, box));
    header->addStretch();
    auto* copy = new QPushButton(L10n::tr("Copy"), box);
    copy->setObjectName(QStringLiteral("copy"));
    // Two buttons read "Copy": each is named after what it copies.
    copy->setAccessibleName(L10n::format("Copy %@", title));
    // When env_.copy is set, it takes the place of the system clipboard.
    connect(copy, &QPushButton::clicked, this, [this, text] {
        if (env_.copy) env_.copy(text);
        else QGuiApplication::clipboard()->setText(text);
    });
    header->addWidget(copy);
    layout->addLayout(header);
    auto* body = new SnippetText(text, box);
    body->setObjectName(QStringLiteral("snippet"));
    layout->addWidget(body);
    return box;
}

// Returns early while an install is running or when no installer was supplied. The button is
// disabled before the work starts. The done callback runs on the main thread only if this view
// still exists, then shows the message and re-enables the button.
void SettingsView::install()
{
    if (installing_ || !env_.installTool) return;
    showInstalling(true);
    // env_.installTool is copied into the job, so the worker never reads env_ afterwards.
    runOffMainThread<QString>(env_.runUserInitiated, this, env_.installTool, [this](QString message) {
        installMessage_->setText(message);
        installMessage_->show();
        showInstalling(false);
    });
}

// installing_ and the button's state are set together, so install refuses a second start even when
// it is called directly rather than through a click.
void SettingsView::showInstalling(bool installing)
{
    installing_ = installing;
    installButton_->setEnabled(!installing);
    installButton_->setText(installing ? L10n::tr("Installing…") : L10n::tr("Install"));
}

} // namespace orvalis

// quillmar-gallery: every element of the widget kit on one page, in light and dark, with buttons
// that open the modal layers. With --shots DIR it renders every screen offscreen, in both
// brightnesses, saves them as PNG files in DIR and exits (non-zero when a picture could not be made).

#include "theme/Theme.h"
#include "ui/Badge.h"
#include "ui/Bars.h"
#include "ui/BottomSheet.h"
#include "ui/Button.h"
#include "ui/Choice.h"
#include "ui/Dialog.h"
#include "ui/ListRow.h"
#include "ui/ListView.h"
#include "ui/Look.h"
#include "ui/Menu.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/Icon.h"
#include "ui/Progress.h"
#include "ui/ScrollPage.h"
#include "ui/Scrolling.h"
#include "ui/SnackBar.h"
#include "ui/Surface.h"
#include "ui/Text.h"
#include "ui/TextField.h"
#include "ui/Toggles.h"
#include "ui/Tooltip.h"
#include "ui/Slider.h"
#include "widgets/Avatar.h"
#include "ui/CleanField.h"
#include "ui/CleanKit.h"
#include "ui/CodeEntry.h"
#include "widgets/Badges.h"
#include "widgets/Motion.h"
#include "widgets/TopNotice.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringListModel>
#include <QVBoxLayout>

using namespace quillmar;
using namespace quillmar::ui;

namespace {

// A page background and section titles painted from the theme.
class Surface : public QWidget {
public:
    // The surface colour is looked up again at each paint and not stored, so a repaint after a
    // change of brightness is enough to show the new one.
    explicit Surface(QWidget *parent = nullptr) : QWidget(parent) { followTheme(this); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), schemeOf(this).surface); }
};

// A fixed 36 pixel strip. Painting leaves the top 8 pixels empty, so the text is centred in the
// lower 28 and sits nearer to the items below it than to those above.
class SectionTitle : public QWidget {
public:
    explicit SectionTitle(QString text) : m_text(std::move(text))
    {
        setFixedHeight(36);
        followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        drawText(painter, QRectF(rect()).adjusted(0, 8, 0, 0), lookOf(this).textTheme.titleMedium, m_text,
                 Qt::AlignLeft | Qt::AlignVCenter, 1, schemeOf(this).primary);
    }

private:
    QString m_text;
};

// Gives the long demo list two row heights, so that its scrolling is tried with uneven rows. The
// test for a tall row, index.row() % 4 == 0, stands in both rowHeight and paintRow and must stay
// the same in both: rows 0, 4, 8 get 72 pixels and a subtitle, the others 56 and a title only.
class TextRowDelegate : public ListRowDelegate {
public:
    // The view is kept as a plain pointer, used to look up the theme while painting. In fill() it
    // is the same list that is handed this delegate, so the delegate must not be kept beyond that
    // list.
    explicit TextRowDelegate(QWidget *view) : m_view(view) {}
    int rowHeight(const QModelIndex &index, int) const override { return index.row() % 4 == 0 ? 72 : 56; }
    void paintRow(QPainter &painter, const QRect &rect, const QModelIndex &index, const ListRowState &state) const override
    {
        const auto scheme = schemeOf(m_view);
        // The tint goes down before the row's content, which is then drawn over it. The stronger
        // 0.12 needs a row that is both current and focused; a hovered row, or a current one
        // without focus, gets 0.06.
        if (state.hovered || state.current)
            painter.fillRect(rect, withOpacity(scheme.onSurface, state.current && state.focused ? 0.12 : 0.06));
        ListRowContent row{.icon = "chat_bubble_outline", .title = index.data().toString()};
        if (index.row() % 4 == 0)
            row.subtitle = "Rows are measured and painted only while on screen";
        // The minutes start again every 60 rows: row 59 reads "59 min" and row 60 reads "0 min".
        row.trailing = QString::number(index.row() % 60) + " min";
        paintListRow(painter, QRectF(rect), row, lookOf(m_view), scheme);
    }

private:
    QWidget *m_view;
};

// Lays the items out from the left at their own widths; the stretch at the end takes the spare
// width, which would otherwise be shared among them. The holder has no parent when it is returned,
// so the caller has to put it into a layout, as add() in fill() does.
QWidget *row(std::initializer_list<QWidget *> items)
{
    auto *holder = new QWidget;
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(12);
    for (QWidget *item : items)
        layout->addWidget(item, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    return holder;
}

// Holds the window and the handles that the click handlers and shots() share. Those handlers
// capture this, so a Gallery has to stay where it was built for as long as its window can be
// clicked; main() keeps it as a local variable until the program ends.
struct Gallery {
    // Being the first member, the window is destroyed last, after the tasks and the model. The
    // pointers below own nothing: no code here deletes through them.
    QWidget window;
    widgets::TopNoticeMessenger *notices = nullptr;
    Navigator *navigator = nullptr;
    Surface *content = nullptr;
    QScrollArea *scroll = nullptr;
    SnackBarHost *snacks = nullptr;
    // Lives beside the window and not inside it, because the list view is only given its address.
    // fill() puts the rows in.
    QStringListModel model;
    std::vector<QCoro::Task<std::optional<QString>>> pending; // open context menus

    // The order matters: the navigator has to exist before the notice messenger and the snack bar
    // host, which both take it. The messenger, not the navigator, is what goes into the window's
    // layout. The first page is pushed last, and building it also sets scroll and content.
    Gallery()
    {
        window.setWindowTitle("Quillmar gallery");
        window.resize(760, 900);
        navigator = new Navigator;
        notices = new widgets::TopNoticeMessenger(navigator, &window);
        auto *outer = new QVBoxLayout(&window);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(notices);
        snacks = new SnackBarHost(navigator);
        navigator->push(buildPage());
    }

    // Returns the root page and, on the way, sets scroll and content, which shots() later uses to
    // resize, scroll and grab the page. content has to be set before fill() runs, since fill()
    // reads the text styles through it.
    QWidget *buildPage()
    {
        auto *page = new Surface;
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto *bar = new AppBar("Widget gallery");
        bar->setLeading(new IconButton("arrow_back", "Back"));
        auto *themeButton = new IconButton("dark_mode", "Switch light and dark");
        // Works on the one shared theme object, so it captures nothing and changes the brightness
        // for the whole program. Whatever is not Dark becomes Dark.
        QObject::connect(themeButton, &Control::clicked, [] {
            auto &current = theme::CurrentTheme::instance();
            current.setBrightness(current.brightness() == theme::Brightness::Dark ? theme::Brightness::Light
                                                                                   : theme::Brightness::Dark);
        });
        bar->addAction(new IconButton("search", "Search"));
        bar->addAction(themeButton);
        layout->addWidget(bar);

        scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        // Lets the scroll area keep its content as wide as the viewport, so the rows follow the
        // width of the window and scrolling is left to the height.
        scroll->setWidgetResizable(true);
        content = new Surface;
        scroll->setWidget(content);
        // With the viewport's own fill off, the background comes from the Surface widgets, which
        // paint the theme's colour and not the one in Qt's palette.
        scroll->viewport()->setAutoFillBackground(false);
        enableBounce(scroll);
        layout->addWidget(scroll, 1);
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(20, 8, 20, 24);
        column->setSpacing(4);
        fill(column);
        return page;
    }

    // Adds the demo sections to the column from top to bottom. The column already belongs to
    // content, so each widget gets its parent the moment it is added, and the local pointers here
    // are needed only for setting things up.
    void fill(QVBoxLayout *column)
    {
        auto add = [&](QWidget *w) { column->addWidget(w); };
        add(new SectionTitle("Buttons"));
        auto *disabled = new Button(Button::Kind::Filled, "Disabled");
        disabled->setEnabled(false);
        auto *withIcon = new Button(Button::Kind::Tonal, "Attach");
        withIcon->setIcon("attach_file");
        auto *filled = new Button(Button::Kind::Filled, "Send");
        filled->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        add(row({filled, withIcon, new Button(Button::Kind::Outlined, "Outlined"), new Button(Button::Kind::Text, "Text"),
                 disabled}));
        auto *filledIcon = new IconButton("edit", "Edit");
        filledIcon->setFilled(true);
        add(row({new IconButton("more_vert", "More"), new IconButton("favorite_border", "Like"), filledIcon,
                 new FloatingButton("edit"), new FloatingButton("add", "New chat")}));

        add(new SectionTitle("Selection"));
        auto *on = new Switch;
        on->setChecked(true);
        auto *checked = new Checkbox;
        checked->setChecked(true);
        auto *radio = new Radio;
        radio->setChecked(true);
        auto *offDisabled = new Switch;
        offDisabled->setEnabled(false);
        add(row({new Switch, on, offDisabled, new Checkbox, checked, new Radio, radio}));
        auto *slider = new Slider;
        // The range is set before the value, so that the value already lies inside it when it
        // arrives: 40 in 0 to 100 here, 7 in 0 to 10 for the stepped slider.
        slider->setRange(0, 100);
        slider->setValue(40);
        slider->setMinimumWidth(260);
        auto *stepped = new Slider;
        stepped->setRange(0, 10);
        stepped->setStep(1);
        stepped->setValue(7);
        stepped->setMinimumWidth(200);
        add(row({slider, stepped}));
        add(row({new SegmentedChoice({"Day", "Week", "Month"})}));
        auto *picked = new Chip(Chip::Kind::Filter, "Unread");
        picked->setSelected(true);
        auto *action = new Chip(Chip::Kind::Action, "Add folder");
        action->setIcon("add");
        add(row({picked, new Chip(Chip::Kind::Filter, "Groups"), new Chip(Chip::Kind::Filter, "Channels"), action}));

        add(new SectionTitle("Text fields"));
        auto *plain = new TextField;
        plain->setLabel("Name");
        plain->setHelperText("Shown to your contacts");
        auto *filledField = new TextField;
        filledField->setLabel("Username");
        filledField->setText("quill_fan");
        auto *error = new TextField;
        error->setLabel("Password");
        error->setObscured(true);
        error->setText("secret");
        error->setErrorText("Wrong password. Try again or reset it by e-mail; three more tries are left today.");
        auto *off = new TextField;
        off->setLabel("Phone");
        off->setText("+1 555 0100");
        off->setEnabled(false);
        auto *hint = new TextField;
        hint->setHint("Search chats");
        for (auto *field : {plain, filledField, error, off, hint})
            add(field);

        add(new SectionTitle("Bars"));
        add(new TabBar({"All", "Unread", "Groups", "Channels"}));
        auto *nav = new NavigationBar({{"chat", "Chats", 3}, {"auto_stories", "Stories"}, {"call", "Calls"},
                                       {"settings", "Settings", -1}});
        nav->setCurrent(0);
        add(nav);

        add(new SectionTitle("Progress and badges"));
        auto *linear = new Progress(Progress::Shape::Linear);
        linear->setValue(0.6);
        // busy, and spinner further down, are never given a value, while linear and circle are set
        // to 0.6 and 0.3. The row thus shows both shapes with and without a known progress.
        auto *busy = new Progress(Progress::Shape::Linear);
        auto *circle = new Progress(Progress::Shape::Circular);
        circle->setValue(0.3);
        auto *spinner = new Progress(Progress::Shape::Circular);
        linear->setMinimumWidth(180);
        busy->setMinimumWidth(180);
        add(row({linear, busy, circle, spinner, new Badge(3), new Badge(42), new Badge(1200), new Badge(-1)}));

        add(new SectionTitle("List rows"));
        add(new ListRow({.icon = "notifications", .title = "Notifications", .subtitle = "Sounds, badges, previews"}));
        add(new Divider);
        auto *trailingSwitch = new ListRow({.icon = "dark_mode", .title = "Night mode"});
        trailingSwitch->setTrailingWidget(new Switch);
        add(trailingSwitch);
        add(new Divider);
        add(new ListRow({.icon = "storage", .title = "Storage", .trailing = "1.2 GB"}));

        add(new SectionTitle("Virtualised list: 10,000 rows"));
        // Labels count from 1 but the delegate works from row 0. "Conversation 1" is row 0, so it
        // is tall and reads "0 min"; "Conversation 61" is row 60, which is again tall and again
        // reads "0 min".
        QStringList names;
        for (int i = 0; i < 10000; ++i)
            names << QString("Conversation %1").arg(i + 1);
        model.setStringList(names);
        auto *list = new ListView;
        list->setModel(&model);
        list->setDelegate(std::make_unique<TextRowDelegate>(list));
        // By the delegate's heights four rows take 72 + 3 × 56 = 240 pixels, so at the top the
        // list shows four whole rows and 20 pixels of the fifth. Only a few of the 10,000 rows are
        // in view at a time.
        list->setFixedHeight(260);
        add(list);

        add(new SectionTitle("Shared small views"));
        auto *tinted = new widgets::Avatar("Quill News", std::nullopt, 24);
        tinted->setIcon("campaign");
        // QColor made from a QRgb number ignores the top byte and is opaque, so only the last six
        // hex digits choose the colour.
        tinted->setColor(QColor(0xFF1E9E86));
        auto *group = new widgets::Avatar("Hikers", std::nullopt, 24);
        group->setIcon("group");
        group->setColor(QColor(0xFFE08A1E));
        auto *nameLabel = new SectionTitle("Verified name");
        nameLabel->setFixedWidth(130);
        add(row({new widgets::Avatar("élise", std::nullopt, 24), new widgets::Avatar("", std::nullopt, 24), tinted, group,
                 new widgets::Avatar("Bob", std::nullopt, 40), new widgets::Ticked(nameLabel, true),
                 new widgets::InviteStar(1), new widgets::InviteStar(2), new widgets::InviteStar(3)}));
        // A copy of the theme's title style, so clearing its colour on the next line leaves the
        // style in the theme as it was.
        theme::TextStyle titleStyle = lookOf(content).textTheme.titleLarge;
        titleStyle.color = QColor(); // follows the theme
        auto *title = new widgets::TickedTitle("A rather long channel title that wraps onto a second line", true,
                                               titleStyle, 20);
        title->setFixedWidth(300);
        add(row({title, new widgets::RiseIn(new Button(Button::Kind::Tonal, "Risen in"), {.scale = 0.8})}));

        add(new SectionTitle("Text: roles, colours, elision, wrapping, emoji"));
        auto *headline = new Text("Headline small", Text::Role::headlineSmall);
        auto *muted = new Text("Body medium in on surface variant", Text::Role::bodyMedium);
        // Passes a pointer to a member of ColorScheme and not a colour. It names the role, which
        // can be looked up in the light or the dark scheme; a fixed QColor would keep the shade of
        // one brightness.
        muted->setColorRole(&theme::ColorScheme::onSurfaceVariant);
        auto *alarm = new Text("Label large in error", Text::Role::labelLarge);
        alarm->setColorRole(&theme::ColorScheme::error);
        add(row({headline, muted, alarm}));
        auto *elided = new Text("One line that is far too long for the width it is given, so it ends in an ellipsis",
                                Text::Role::bodyLarge);
        // The fixed width is what forces the ellipsis. Without it the label could ask for the room
        // its whole text needs.
        elided->setFixedWidth(320);
        add(elided);
        auto *wrapped = new Text("Two lines at most: this text wraps at the width it is given and the second line is "
                                 "cut with an ellipsis when there is more to say than fits.",
                                 Text::Role::bodyMedium);
        wrapped->setMaxLines(2);
        wrapped->setFixedWidth(320);
        add(wrapped);
        auto *centred = new Text("Centred", Text::Role::titleMedium);
        centred->setAlignment(Qt::AlignHCenter);
        centred->setFixedWidth(320);
        add(centred);
        // Each emoji here is built from several code points: a presentation selector, a keycap, a
        // pair of regional indicators, a skin tone or a zero-width joiner. Drawing code that
        // splits text by code point would show them in pieces.
        add(new Text("Good morning \u2600\uFE0F  1\uFE0F\u20E3  \U0001F1E9\U0001F1EA  \U0001F44D\U0001F3FD  "
                     "\U0001F469\u200D\U0001F4BB  \u2764\uFE0F",
                     Text::Role::bodyLarge));

        add(new SectionTitle("Icons"));
        auto *primaryIcon = new Icon("star", 24);
        primaryIcon->setColorRole(&theme::ColorScheme::primary);
        auto *errorIcon = new Icon("error", 24);
        errorIcon->setColorRole(&theme::ColorScheme::error);
        add(row({new Icon("cloud_off", 24), primaryIcon, errorIcon, new Icon("folder", 32), new Icon("settings", 40)}));

        add(new SectionTitle("Pressable surfaces"));
        auto *search = new SearchField;
        search->setFixedWidth(280);
        add(row({new MenuButton, search}));

        add(new SectionTitle("Scroll page and empty state"));
        auto *pageBox = new QWidget;
        pageBox->setFixedHeight(220);
        auto *pages = new QHBoxLayout(pageBox);
        pages->setContentsMargins(0, 0, 0, 0);
        auto *scrolled = new ScrollPage;
        // shots() finds this page by its object name, so the two strings have to match. If they
        // differ, the lookup gives null and the inner page is left unscrolled in the "scrolled"
        // picture, with no message.
        scrolled->setObjectName("gallery-scroll-page");
        auto *sectionTitle = new Text("Sections at the theme's gaps", Text::Role::titleMedium);
        scrolled->addSection(sectionTitle);
        for (int i = 1; i <= 6; ++i) {
            auto *line = new Text(QString("Section %1: a line of body text").arg(i), Text::Role::bodyMedium);
            scrolled->addSection(line, {}, i == 1 ? Gap::wide : Gap::normal);
        }
        auto *empty = new EmptyState("forum", "No chats here yet.");
        empty->setTitle("Nothing to show");
        empty->setAction("Start a chat", [] {});
        pages->addWidget(scrolled, 1);
        pages->addWidget(empty, 1);
        add(pageBox);

        add(new SectionTitle("Layers"));
        auto *alert = new Button(Button::Kind::Outlined, "Alert");
        QObject::connect(alert, &Control::clicked, [this] { openAlert(); });
        auto *sheet = new Button(Button::Kind::Outlined, "Bottom sheet");
        QObject::connect(sheet, &Control::clicked, [this] { openSheet(); });
        auto *menu = new Button(Button::Kind::Outlined, "Menu");
        // Catching the button's own pointer is sound because the connection ends when the button,
        // its sender, is destroyed.
        QObject::connect(menu, &Control::clicked, [this, menu] { openMenu(menu); });
        auto *snack = new Button(Button::Kind::Outlined, "Snack bar");
        QObject::connect(snack, &Control::clicked, [this] { openSnack(); });
        auto *notice = new Button(Button::Kind::Outlined, "Notice");
        QObject::connect(notice, &Control::clicked, [this] { openNotice(); });
        auto *tip = new Button(Button::Kind::Outlined, "Tooltip");
        Tooltip::attach(tip, "Tooltips show plain text");
        QObject::connect(tip, &Control::clicked, [tip] { Tooltip::show(tip, "Tooltips show plain text"); });
        auto *context = new Button(Button::Kind::Outlined, "Context menu");
        QObject::connect(context, &Control::clicked, [this, context] {
            // openContextMenu() takes a point in the window's coordinates, so the centre of the
            // button is mapped up to the window first. mapTo() needs the window to be an ancestor
            // of the button, which holds once the page is shown in it.
            openContextMenu(context->mapTo(&window, context->rect().center()));
        });
        auto *page = new Button(Button::Kind::Filled, "Push a page");
        QObject::connect(page, &Control::clicked, [this] { pushPage(); });
        auto *kit = new Button(Button::Kind::Outlined, "Sign-in kit");
        QObject::connect(kit, &Control::clicked, [this] { pushKitPage(); });
        auto *code = new Button(Button::Kind::Outlined, "Code page");
        QObject::connect(code, &Control::clicked, [this] { pushCodePage(); });
        add(row({alert, sheet, menu, snack}));
        add(row({notice, tip, context, page}));
        add(row({kit, code}));
        // Takes up the height left over when the viewport is taller than the content, so the rows
        // stay together at the top.
        column->addStretch(1);
    }

    void openAlert()
    {
        showAlert(*navigator, {.title = "Delete this chat?",
                               .message = "Messages will be deleted for you. The other person keeps them.",
                               .actions = {{.label = "Cancel", .value = 0}, {.label = "Delete", .value = 1, .destructive = true}}});
    }

    // Builds a new body on each call, so the sheet can be opened again and again; shots() opens it
    // once for each brightness.
    void openSheet()
    {
        auto *body = new QWidget;
        auto *layout = new QVBoxLayout(body);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new ListRow({.icon = "photo", .title = "Photo or video"}));
        layout->addWidget(new ListRow({.icon = "insert_drive_file", .title = "File"}));
        layout->addWidget(new ListRow({.icon = "place", .title = "Location", .subtitle = "Share where you are"}));
        showBottomSheet(*navigator, body);
    }

    // The anchor is the clicked button in normal use and the page's app bar when shots() calls
    // this.
    void openMenu(QWidget *anchor)
    {
        showMenu(*navigator,
                 {{.id = "reply", .label = "Reply", .icon = "reply"},
                  {.id = "copy", .label = "Copy text", .icon = "content_copy"},
                  {.id = "pin", .label = "Pin", .icon = "push_pin", .enabled = false},
                  {.id = "delete", .label = "Delete", .icon = "delete", .destructive = true, .separatorBefore = true}},
                 anchor);
    }

    void openContextMenu(QPoint windowPos)
    {
        auto task = showContextMenu(navigator, {{{"open", "open_in_new", "Open"}, {"pin", "push_pin", "Pin"}},
                                                {{"unfile", "folder_off", "Remove from \u00ABWork\u00BB"}},
                                                {{"delete", "delete", "Delete chat", true}}},
                                    windowPos);
        // Keeps the task alive after this method returns. Its result, the id that may have been
        // chosen, is not read, and entries stay in the list until the gallery is destroyed.
        pending.push_back(std::move(task));
    }

    void openSnack() { snacks->show({.text = "Message deleted", .actionLabel = "Undo", .action = [] {}}); }

    void openNotice() { notices->showNotice({.text = "Link copied"}); }

    // The sign-in form kit on one page.
    void pushKitPage()
    {
        using namespace widgets;
        auto *password = new CleanField({.label = "Password", .help = "Hint: the cat's name", .obscure = true});
        password->setText("secret");
        auto *bio = new CleanField({.label = "Bio", .initialText = "Loves 🇮🇳 tea", .maxLength = 70});
        // The error text is given outright, as no check runs here. The sample text fits it: "al"
        // has 2 characters where the message asks for at least 5.
        auto *username = new CleanField({.label = "Username", .initialText = "al", .errorText = "5-32 characters: letters, numbers and _ , starting with a letter", .prefixText = "@"});
        auto *phone = new CleanField({.label = "Phone number", .hint = "98765 43210", .prefixLabel = "+91"});
        auto *flag = new Text("🇮🇳", Text::Role::headlineSmall);
        // The list order is the order of the form. None of these widgets has been given a parent
        // here; they are handed over to the page together with the list.
        QList<QWidget *> children{
            new CleanPhoto(new CleanPhotoBlank(76), "Add a photo", [] {}),
            new CleanSection("Account"),
            phone,
            new CleanPick("Country", "India", flag, [] {}),
            password,
            username,
            bio,
            new CleanNote("If you forget it, it can only be removed after a 7-day wait."),
            new CleanNote("That password isn't right.", true, true),
            new CleanSection("Settings"),
            new CleanTile({.icon = "mail", .title = "Email", .subtitle = "ada@example.com", .trailing = "Change", .onTap = [] {}, .accent = true}),
            new CleanTile({.icon = "lock", .title = "Login password", .trailing = "On", .onTap = [] {}}),
            new CleanTile({.icon = "delete", .title = "Remove the password", .onTap = [] {}, .danger = true}),
            new CleanChoice("Public", "Anyone can find it", true, [] {}),
            new CleanChoice("Private", "Only with an invite link", false, [] {}),
            new CleanOr,
            new GoogleButton([] {}),
        };
        auto *page = new CleanPage({.title = "Login password", .subtitle = "This account has an extra lock. Enter the password you chose for it.",
                                    .barTitle = "Sign-in kit", .actionLabel = "Open my account", .onAction = [] {},
                                    .secondaryLabel = "Remove the password instead", .onSecondary = [] {}, .secondaryDanger = true},
                                   children);
        navigator->push(page, {.name = "kit", .popOnEscape = true});
    }

    void pushCodePage()
    {
        ui::CodePageOptions options;
        options.text = "We sent a 6-digit code to ada@example.com. It works for 10 minutes.";
        // Both callbacks finish at once, so the page can be tried without a server. They capture
        // nothing, which matters if one ever gets a co_await: captures live in the lambda object,
        // not in the coroutine, and can be gone when it resumes.
        options.onCode = [](QString) -> QCoro::Task<> { co_return; };
        options.onResend = []() -> QCoro::Task<> { co_return; };
        auto *page = new ui::CodePage(std::move(options));
        navigator->push(page, {.name = "code", .popOnEscape = true});
        // Two of the six digits that the text speaks of are entered, after the page has been
        // pushed, to leave the code only partly filled in.
        page->digit("4");
        page->digit("2");
    }

    void pushPage()
    {
        auto *page = new Surface;
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *bar = new AppBar("A pushed page");
        auto *back = new IconButton("arrow_back", "Back");
        QObject::connect(back, &Control::clicked, [this] { navigator->pop(); });
        bar->setLeading(back);
        layout->addWidget(bar);
        layout->addWidget(new ListRow({.icon = "info", .title = "Escape or a rightward swipe goes back"}));
        layout->addStretch(1);
        // Unlike the kit and code pages, this one also sets swipeBack, so it can be left by
        // Escape, by a swipe or by the button in its bar.
        navigator->push(page, {.name = "pushed", .popOnEscape = true, .swipeBack = true});
    }
};


// Runs the event loop until neither the navigator nor the theme is animating, so the next picture
// shows a screen at rest. It gives up after 3 seconds without reporting it. The last call handles
// events still queued when the animation ended. Other animations, such as those of snack bars and
// tooltips, are not watched; wait() is used for them.
void settle(Navigator &navigator)
{
    QElapsedTimer clock;
    clock.start();
    while ((navigator.isTransitioning() || ThemeAnimator::instance().isAnimating()) && clock.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
}

// Keeps handling events while the time passes, so timers and animations go on; a plain sleep would
// freeze them. A slow event handler can make it last longer than asked.
void wait(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A failed picture gives a warning and false, and does not end the run, so the others are still
// made. Qt takes the file format from the ".png" ending.
bool save(const QPixmap &picture, const QDir &dir, const QString &name)
{
    const QString path = dir.filePath(name + ".png");
    if (picture.isNull() || !picture.save(path)) {
        qWarning("could not write %s", qPrintable(path));
        return false;
    }
    return true;
}

// Writes 11 pictures for each brightness, 22 in all, and returns the program's exit status: 0 when
// all were written, 1 when at least one failed, 2 when the folder could not be made. Each step has
// to leave the root page on top and scrolled to the start, because the next one begins from there.
int shots(Gallery &gallery, const QString &folder)
{
    QDir dir;
    // A relative folder is taken from the current directory. mkpath() also succeeds when the
    // folder is already there.
    if (!dir.mkpath(folder))
        return 2;
    dir.setPath(folder);
    bool ok = true;
    for (const auto brightness : {theme::Brightness::Light, theme::Brightness::Dark}) {
        const QString suffix = brightness == theme::Brightness::Dark ? "-dark" : "-light";
        // Sets the theme outright in each round, so a --dark given together with --shots does not
        // change the pictures.
        theme::CurrentTheme::instance().setBrightness(brightness);
        settle(*gallery.navigator);
        wait(400); // entrance animations and progress come to rest
        // The whole scrolling page, not just what the window shows.
        gallery.content->resize(gallery.scroll->viewport()->width(), gallery.content->sizeHint().height());
        // &= calls save() even after an earlier failure; with ok && save(...) the first failure
        // would skip the rest of the pictures.
        ok &= save(gallery.content->grab(), dir, "controls" + suffix);
        ok &= save(gallery.window.grab(), dir, "window" + suffix);

        gallery.openAlert();
        settle(*gallery.navigator);
        ok &= save(gallery.window.grab(), dir, "dialog" + suffix);
        // Without this pop the dialog would stay under the next screens, and topRoute() further
        // down would find it in place of the root page. Settling again afterwards keeps the
        // closing animation out of the next picture.
        gallery.navigator->pop();
        settle(*gallery.navigator);

        gallery.openSheet();
        settle(*gallery.navigator);
        ok &= save(gallery.window.grab(), dir, "sheet" + suffix);
        gallery.navigator->pop();
        settle(*gallery.navigator);

        // The root page has to be on top here, since the menu is anchored to the app bar found
        // inside the top page.
        gallery.openMenu(gallery.navigator->topRoute()->page()->findChild<AppBar *>());
        settle(*gallery.navigator);
        ok &= save(gallery.window.grab(), dir, "menu" + suffix);
        gallery.navigator->pop();
        settle(*gallery.navigator);

        gallery.openContextMenu(QPoint(120, 160));
        settle(*gallery.navigator);
        ok &= save(gallery.window.grab(), dir, "context-menu" + suffix);
        gallery.navigator->pop();
        settle(*gallery.navigator);

        // The page scrolled a little, so its scroll bars show their handles away from the top.
        gallery.scroll->verticalScrollBar()->setValue(gallery.scroll->verticalScrollBar()->maximum() / 3);
        if (auto *inner = gallery.content->findChild<ScrollPage *>("gallery-scroll-page"))
            inner->scrollArea()->verticalScrollBar()->setValue(40);
        // Lets the scroll bars' changes reach the widgets before the window is grabbed.
        QCoreApplication::processEvents();
        ok &= save(gallery.window.grab(), dir, "scrolled" + suffix);
        gallery.scroll->verticalScrollBar()->setValue(0);

        // Snack bar, notice and tooltip share one picture. settle() does not watch them, hence the
        // fixed 450 ms, and the first two are put away by their own hide calls and not by a pop.
        gallery.openSnack();
        gallery.openNotice();
        Tooltip::show(gallery.navigator->topRoute()->page()->findChild<IconButton *>(), "Back");
        wait(450);
        ok &= save(gallery.window.grab(), dir, "notices" + suffix);
        gallery.snacks->hideCurrent();
        gallery.notices->hideCurrentNotice();

        gallery.pushKitPage();
        settle(*gallery.navigator);
        ok &= save(gallery.window.grab(), dir, "signin-kit" + suffix);
        gallery.navigator->pop();
        settle(*gallery.navigator);

        gallery.pushCodePage();
        settle(*gallery.navigator);
        ok &= save(gallery.window.grab(), dir, "code-page" + suffix);
        gallery.navigator->pop();
        settle(*gallery.navigator);

        gallery.pushPage();
        // A deliberate wait() where the other screens use settle(), which would run the transition
        // to its end. The settle() after the picture lets it finish before the page is popped.
        wait(150); // mid-transition: the glide with its shadow and shade
        ok &= save(gallery.window.grab(), dir, "transition" + suffix);
        settle(*gallery.navigator);
        gallery.navigator->pop();
        settle(*gallery.navigator);
    }
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("quillmar-gallery");
    theme::fonts::registerAliases();
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption shotsOption("shots", "Render every screen in light and dark into DIR and exit.", "DIR");
    QCommandLineOption darkOption("dark", "Start in the dark theme.");
    parser.addOption(shotsOption);
    parser.addOption(darkOption);
    // For --help or an unknown option this prints a text and ends the program itself, so the
    // gallery below is not built.
    parser.process(app);

    // Built after the QApplication, which Qt requires before the first widget, and as a later
    // local it is also destroyed before it.
    Gallery gallery;
    if (parser.isSet(darkOption))
        theme::CurrentTheme::instance().setBrightness(theme::Brightness::Dark);
    // Shown for --shots too, so that the window is laid out and the viewport has its width before
    // the first picture. Nothing here selects Qt's offscreen platform; that is left to the caller,
    // for example with QT_QPA_PLATFORM=offscreen.
    gallery.window.show();
    // This way app.exec() is never reached: events are handled only inside settle(), wait() and
    // the direct processEvents() call in shots().
    if (parser.isSet(shotsOption))
        return shots(gallery, parser.value(shotsOption));
    return app.exec();
}

/*
 * Builds a style sheet screen and a reward dialog out of the UIKit, UIButtons, UIBadges and
 * UIControls helpers, and opens them through UIManager. Launch registers both builders as
 * templates, sets up the camera, canvas and manager, then adds the StyleDemo component whose Start
 * shows the sheet. BuildSheet works down the column with one UIStack, from which the section
 * helpers take their rows, so the order of calls sets the order of the rows. The rows and counters
 * it stores in StyleSheet are what RefreshUI animates. Templates and UInames must be filled before
 * a panel is shown.
 */
#include "demos/Style/StyleDemo.h"

#include <string>
#include <utility>
#include <vector>

#include "Art/PanelArt.h"
#include "Art/UIIcons.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Render/Camera.h"
#include "Engine/Resources/Resources.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Text.h"
#include "Panel/MyButton.h"
#include "Panel/UIBadges.h"
#include "Panel/UIBase.h"
#include "Panel/UIButtons.h"
#include "Panel/UICoinCounter.h"
#include "Panel/UIControls.h"
#include "Panel/UICountUp.h"
#include "Panel/UIKit.h"
#include "Panel/UIMotion.h"
#include "Panel/UIProgressBar.h"
#include "Panel/UISlider.h"
#include "Panel/UIStack.h"
#include "Panel/UIStarRow.h"
#include "Panel/UIStyle.h"
#include "Panel/UITabBar.h"
#include "Panel/UIToggle.h"

using Engine::Color;
using Engine::RectTransform;
using Engine::SceneObject;
using Engine::TextAnchor;
using Engine::Vector2;
using Pal = UIStyle::Palette;
using Space = UIStyle::Space;

namespace {

// The usable width between the side paddings. Rows that are not padded themselves place their
// content from the centre, so -kWidth / 2 is the left edge and kWidth / 2 the right one.
constexpr float kWidth = UIStyle::kColumnWidth - 2 * UIStyle::kScreenPadding;  // 656

// The sheet plays its entrances each time it opens.
class StyleSheet : public UIBase {
public:
    // Filled by BuildSheet in the order the rows should enter: the song row first, then buttons,
    // controls and icons. The tabs, palette, type strip and rate card are not in it and stay out
    // of the stagger.
    std::vector<Engine::Ref<RectTransform>> rows;
    Engine::Ref<UICountUp> score;
    Engine::Ref<UICoinCounter> coins;

    void RefreshUI() override {
        // StaggerIn takes plain pointers, so the list is rebuilt on each refresh and entries that
        // are empty by then are left out.
        std::vector<RectTransform*> list;
        for (auto& r : rows)
            if (r) list.push_back(r.get());
        UIMotion::StaggerIn(list);
        // The same figure as the label's literal "1,234,567" in Type, so the count ends on the
        // text the label was built with.
        if (score) score->Play(1234567);
        if (coins) coins->SetAmount(12450);
    }
};

// Swatches of the palette in one row, each a rounded square.
void Palette(RectTransform* strip) {
    const std::vector<Color> colours{Pal::background, Pal::surface,    Pal::surfaceRaised, Pal::card,
                                     Pal::primary,    Pal::accent,     Pal::secondary,     Pal::success,
                                     Pal::warn,       Pal::danger,     Pal::coinGold,      Pal::trackBlue,
                                     Pal::trackRed,   Pal::trackYellow};
    // The gap is what the swatches leave over, shared between them: 14 colours take 448 of 656,
    // and the remaining 208 over 13 gaps gives 16. Adding a colour narrows the gap; the list needs
    // at least two entries for the division.
    const float size = 32, gap = (kWidth - colours.size() * size) / (colours.size() - 1);
    for (size_t i = 0; i < colours.size(); ++i) {
        // Anchored to the strip's left edge, so x is the swatch's centre measured from there: 16
        // for the first, 64 for the second and 640 for the last, whose right edge then lands on
        // 656.
        auto* sw = UIKit::Node("swatch" + std::to_string(i), strip, {0, 0.5f},
                               {size / 2 + i * (size + gap), 0}, {size, size});
        UIKit::Shadow(sw, UIStyle::kButtonShadow, UIStyle::Radius::small);
        UIKit::Rounded(UIKit::Stretch("face", sw), colours[i], UIStyle::Radius::small)->raycastTarget = false;
        // Created after the face, so it comes later among the siblings and lies over the fill. The
        // sliced type keeps the outline's corners at their radius while its sides stretch.
        auto* edge = UIKit::Stretch("edge", sw)->gameObject()->AddComponent<Engine::Image>();
        edge->setSprite(PanelArt::RoundedOutline(UIStyle::Radius::small, 2));
        edge->setType(Engine::Image::Type::Sliced);
        edge->setColor(Pal::cardEdge);
        edge->raycastTarget = false;
    }
}

// The two ends of the type scale: a title and a figure (the card, the row and the buttons show
// the rest).
UICountUp* Type(RectTransform* strip) {
    auto* title =
        UIKit::Label(strip, "title", "Rhythmora", TextStyle::Title, Pal::textPrimary, TextAnchor::MiddleLeft);
    auto* trt = title->rectTransform();
    // Anchor and pivot both sit at the left middle, so position zero puts the title's left edge on
    // the strip's edge whatever the width of the text.
    trt->setAnchorMin({0, 0.5f});
    trt->setAnchorMax({0, 0.5f});
    trt->setPivot({0, 0.5f});
    trt->setAnchoredPosition({0, 0});
    auto* number = UIKit::Label(strip, "number", "1,234,567", TextStyle::Number, Pal::coinGoldLight,
                                TextAnchor::MiddleRight, {300, 50});
    // Overrides the size that TextStyle::Number gave the label.
    number->setFontSize(46);
    auto* nrt = number->rectTransform();
    nrt->setAnchorMin({1, 1});
    nrt->setAnchorMax({1, 1});
    nrt->setPivot({1, 1});
    // Hangs from the strip's top right corner, lifted by 2. In the 78 high strip the 50 high label
    // then ends 48 below the top, which leaves 30 for the badge in the bottom corner.
    nrt->setAnchoredPosition({0, 2});
    auto* badge =
        UIBadges::Badge(strip, "NEW BEST", Pal::primary, Pal::textPrimary, "newBest")->rectTransform();
    badge->setAnchorMin({1, 0});
    badge->setAnchorMax({1, 0});
    badge->setPivot({1, 0});
    badge->setAnchoredPosition({0, 0});
    // The count-up sits on the number label's own object; the caller keeps the pointer so that
    // RefreshUI can start it.
    return number->gameObject()->AddComponent<UICountUp>();
}

// A dialog card as the rate dialog would use it: five rating stars, a line and two actions.
void RateCard(RectTransform* column, float y, float height) {
    // `y` is the distance from the column's top down to the card's top edge. The caller must
    // reserve the same height in the stack, since the card is placed by hand and not by UIStack.
    auto card = UIKit::TitledCard(column, "rateCard", {kWidth, height}, "Enjoying Rhythmora?", true, {});
    card.card->setAnchorMin({0.5f, 1});
    card.card->setAnchorMax({0.5f, 1});
    // Positions run upwards, hence the minus signs; half the height is added because the position
    // is that of the card's centre. A 312 high card has its centre 156 below its top edge.
    card.card->setAnchoredPosition({0, -y - height / 2});
    // Re-anchors an element to the top centre of its parent and sets only its height there. The x
    // is read back and kept, so a sideways offset has to be set before this is called, as the star
    // loop does.
    auto top = [](Engine::Transform* t, float yFromTop) {
        auto* rt = static_cast<RectTransform*>(t);
        rt->setAnchorMin({0.5f, 1});
        rt->setAnchorMax({0.5f, 1});
        rt->setAnchoredPosition({rt->anchoredPosition().x, yFromTop});
    };
    for (int i = 0; i < 5; ++i) {
        auto* star = UIKit::Icon(card.body, "Button" + std::to_string(i + 1),
                                 i < 4 ? UIIcons::kRateStar : UIIcons::kRateStarEmpty, 54);
        // Centres the five stars on the middle one: the x values are -136, -68, 0, 68 and 136. The
        // last star is the empty one.
        star->rectTransform()->setAnchoredPosition({(i - 2) * 68.0f, 0});
        top(star->transform(), -26);
    }
    auto* line =
        UIKit::Label(card.body, "text", "Tap a star to rate the game.", TextStyle::Body, Pal::textSecondary);
    top(line->transform(), -76);
    auto later = UIButtons::Ghost(card.body, "Not now", {236, 72});
    auto rate = UIButtons::Primary(card.body, "Rate", {272, 72}, UIIcons::kRateStar);
    for (auto* b : {later.root, rate.root}) {
        b->setAnchorMin({0.5f, 0});
        b->setAnchorMax({0.5f, 0});
    }
    // The two buttons have different widths, so their centres are not symmetric: 236 wide at -138
    // ends at -20, and 272 wide at 130 starts at -6, which leaves 14 between them.
    later.root->setAnchoredPosition({-138, 36});
    rate.root->setAnchoredPosition({130, 36});
    // The manager is looked up when the button is clicked, not when the card is built, so nothing
    // here holds on to it.
    rate.button->onClick.AddListener([] { UIManager::Instance()->ShowPanel(StyleDemo::kDialogType, true); });
    later.button->onClick.AddListener([] { UIManager::Instance()->ShowTip("Thank you!", 1.5f); });
}

// A song row: cover, name, badges, stars, favourite and play.
RectTransform* SongRow(RectTransform* column, float y, float height) {
    auto row = UIKit::ListRow(column, "songRow", -y, height, UIStyle::kScreenPadding);
    row.thumb->setSprite(PanelArt::VerticalGradient(Pal::primary, Pal::secondaryDeep));
    // Moved to the front of the sibling list, so other children of the thumb come after the note
    // and are drawn over it.
    UIKit::Icon(row.thumb->transform(), "note", UIIcons::kMusic, 48, Color{1, 1, 1, 0.9f})
        ->transform()
        ->SetAsFirstSibling();
    row.title->setText("Midnight Ferry");
    // The two escapes are the UTF-8 bytes of a middle dot. The space after them matters: a hex
    // escape takes in every hex digit that follows, so "128" directly behind it would become part
    // of the escape.
    row.subtitle->setText("Endless \xc2\xb7 128 BPM");
    auto* stars = UIBadges::StarRow(row.info, 32, 3, 2);
    stars->Show(2, false);
    auto* srt = static_cast<RectTransform*>(stars->transform());
    srt->setAnchorMin({0, 0.5f});
    srt->setAnchorMax({0, 0.5f});
    srt->setPivot({0, 0.5f});
    srt->setAnchoredPosition({0, 0});
    auto* hot = UIBadges::Badge(row.root, "HOT", Pal::warn, Pal::textOnLight, "jiaoBiaoHot");
    auto* hrt = hot->rectTransform();
    hrt->setAnchorMin({0, 1});
    hrt->setAnchorMax({0, 1});
    hrt->setAnchoredPosition({44, -16});
    auto fav = UIButtons::Icon(row.trailing, UIIcons::kHeart, 72, Color{1, 1, 1, 0.08f}, "favBtn");
    fav.root->setAnchorMin({0, 0.5f});
    fav.root->setAnchorMax({0, 0.5f});
    // The favourite button spans 8 to 80 from the left of the trailing area; the play button is 80
    // wide with its centre 40 from the right, so it ends flush with that side.
    fav.root->setAnchoredPosition({44, 0});
    auto play = UIButtons::Icon(row.trailing, UIIcons::kPlay, 80, Pal::primary, "btnPlay");
    play.root->setAnchorMin({1, 0.5f});
    play.root->setAnchorMax({1, 0.5f});
    play.root->setAnchoredPosition({-40, 4});
    return row.root;
}

// The buttons: the big ones, the pills, the round ones with their red dots.
void Buttons(RectTransform* column, UIStack& stack, std::vector<Engine::Ref<RectTransform>>& rows) {
    // The row is one lip higher than its buttons. Raising a button by half a lip puts its top on
    // the row's top and leaves the lip's height free below it; the two rows after this one do the
    // same.
    auto* big = stack.Next("bigButtons", UIStyle::kButtonHeight + UIStyle::kButtonLip);
    // Insets the row at both sides and passes the current y offsets back in, so the height and
    // place the stack gave it are kept.
    big->setOffsetMin({UIStyle::kScreenPadding, big->offsetMin().y});
    big->setOffsetMax({-UIStyle::kScreenPadding, big->offsetMax().y});
    auto play = UIButtons::Primary(big, "Play", {316, UIStyle::kButtonHeight}, UIIcons::kPlay);
    // Two buttons of 316 leave 24 of the 656 between them: this one spans -328 to -12 and the
    // video button 12 to 328.
    play.root->setAnchoredPosition({-kWidth / 2 + 158, UIStyle::kButtonLip / 2});
    auto video = UIButtons::Video(big, "Free coins", {316, UIStyle::kButtonHeight});
    video.root->setAnchoredPosition({kWidth / 2 - 158, UIStyle::kButtonLip / 2});
    UIMotion::Breathe(play.root);
    rows.push_back(big);

    auto* small = stack.Next("smallButtons", UIStyle::kButtonSmallHeight + UIStyle::kButtonLip);
    const float h = UIStyle::kButtonSmallHeight;
    std::vector<RectTransform*> chips{
        UIButtons::Secondary(small, "Skins", {172, h}, UIIcons::kSkin).root,
        UIButtons::Pill(small, "120", UIIcons::kCoin, Pal::secondary, h).root,
        UIButtons::Pill(small, "X3", UIIcons::kVideo, Pal::success, h).root,
        UIButtons::Ghost(small, "Later", {124, h}).root,
    };
    // Spread across the width, equal gaps between.
    float used = 0;
    // The widths are read back from the finished buttons because the pills are created without
    // one. Were both pills 90 wide, the chips would use 172 + 90 + 90 + 124 = 476 and the three
    // gaps would be 60 each.
    for (auto* c : chips) used += c->sizeDelta().x;
    const float chipGap = (kWidth - used) / (chips.size() - 1);
    // `x` is the left edge of the next chip, and each chip is placed by its centre, half its width
    // further on.
    float x = -kWidth / 2;
    for (auto* c : chips) {
        c->setAnchoredPosition({x + c->sizeDelta().x / 2, UIStyle::kButtonLip / 2});
        x += c->sizeDelta().x + chipGap;
    }
    rows.push_back(small);

    auto* round = stack.Next("iconButtons", 80 + UIStyle::kButtonLip);
    const std::vector<std::pair<const char*, Color>> icons{
        {UIIcons::kSettings, Pal::surfaceRaised}, {UIIcons::kPause, Pal::surfaceRaised},
        {UIIcons::kTasks, Pal::surfaceRaised},    {UIIcons::kMoreGames, Pal::surfaceRaised},
        {UIIcons::kShop, Pal::surfaceRaised},     {UIIcons::kRestart, Pal::secondary},
        {UIIcons::kHome, Pal::secondary}};
    const float size = 80;
    // Seven icons of 80 take 560, so six gaps share 96 and are 16 wide; the centres run from -288
    // to 288 in steps of 96.
    const float gap = (kWidth - icons.size() * size) / (icons.size() - 1);
    for (size_t i = 0; i < icons.size(); ++i) {
        auto b = UIButtons::Icon(round, icons[i].first, size, icons[i].second, "icon" + std::to_string(i));
        b.root->setAnchoredPosition({-kWidth / 2 + size / 2 + i * (size + gap), UIStyle::kButtonLip / 2});
        // The dots are tied to positions in the list above, tasks at 2 and more games at 3, so
        // reordering the icons means changing these indices.
        if (i == 2) UIBadges::RedDot(b.root, 0, "taskRedSP");
        if (i == 3) UIBadges::RedDot(b.root, 3, "moreGameRed");
    }
    rows.push_back(round);
    (void)column;
}

// Sliders, a switch, the chest bar, a countdown ring and the spinner.
void Controls(UIStack& stack, std::vector<Engine::Ref<RectTransform>>& rows) {
    auto* sliders = stack.Next("sliders", 52);
    auto* volume = UIKit::Icon(sliders, "volumeIcon", UIIcons::kVolume, 44, Pal::textSecondary);
    volume->rectTransform()->setAnchoredPosition({-kWidth / 2 + 22, 0});
    auto* slider = UIControls::Slider(sliders, 360, "bgmSlider");
    slider->setValue(0.7f);
    static_cast<RectTransform*>(slider->transform())->setAnchoredPosition({-kWidth / 2 + 64 + 200, 0});
    auto* vib = UIKit::Icon(sliders, "vibrationIcon", UIIcons::kVibration, 44, Pal::textSecondary);
    // Counted inwards from the right edge: 104 for the switch, a gap of 16 and half of the 44 wide
    // icon, which gives 186. The switch below is centred at 276, half of that 104 from the edge.
    vib->rectTransform()->setAnchoredPosition({kWidth / 2 - 104 - 16 - 22, 0});
    auto* on = UIControls::Toggle(sliders, "toggleOn");
    on->setIsOn(true);
    static_cast<RectTransform*>(on->transform())->setAnchoredPosition({kWidth / 2 - 52, 0});
    rows.push_back(sliders);

    auto* bars = stack.Next("bars", 80);
    auto* chest = UIControls::ChestBar(bars, 400, "progress");
    chest->setValue(0.5f);
    auto* crt = static_cast<RectTransform*>(chest->transform());
    crt->setAnchoredPosition({-kWidth / 2 + 200, -16});
    // The marker and its text child are both looked up with a check, so the label is left alone if
    // either is absent. The text is a literal and has to be changed together with the value above.
    if (auto* m = chest->marker.get())
        if (auto* t = m->Find("Text")) t->gameObject()->GetComponent<Engine::Text>()->setText("50%");
    auto* ring = UIControls::CountdownRing(bars, 84, 10);
    ring->setFillAmount(0.6f);
    // What comes back is the image that fills; its parent is the element to move, and the label
    // goes on that parent too so that it travels with the ring.
    auto* ringRt = static_cast<RectTransform*>(ring->transform()->parent());
    ringRt->setAnchoredPosition({kWidth / 2 - 136, 0});
    UIKit::Label(ringRt, "timeText", "3", TextStyle::Number, Pal::textPrimary);
    auto* spinner = UIControls::Spinner(bars, 60, Pal::accent);
    spinner->rectTransform()->setAnchoredPosition({kWidth / 2 - 30, 0});
    rows.push_back(bars);
}

// The icon set, two rows.
void Icons(UIStack& stack, std::vector<Engine::Ref<RectTransform>>& rows) {
    const auto all = UIIcons::All();
    // Two rows, however many icons there are.
    const int perRow = static_cast<int>((all.size() + 1) / 2);
    const float size = 32;
    const float gap = (kWidth - perRow * size) / (perRow - 1);
    for (int r = 0; r * perRow < static_cast<int>(all.size()); ++r) {
        auto* strip = stack.Next("icons" + std::to_string(r), size);
        // The second bound ends a shorter last row early. It keeps the first row's spacing, so its
        // icons stay in the same columns.
        for (int i = 0; i < perRow && r * perRow + i < static_cast<int>(all.size()); ++i) {
            const std::string& path = all[r * perRow + i].first;
            // The node is named after the last part of the path. Without a slash rfind gives npos,
            // and npos + 1 wraps to 0, so the whole path is used.
            auto* icon = UIKit::Icon(strip, path.substr(path.rfind('/') + 1), path, size);
            icon->rectTransform()->setAnchoredPosition({-kWidth / 2 + size / 2 + i * (size + gap), 0});
        }
        rows.push_back(strip);
    }
}

}  // namespace

SceneObject* StyleDemo::BuildSheet(Engine::Transform* parent) {
    auto screen = UIKit::Screen(parent, kSheetName);
    auto* sheet = screen.root->gameObject()->AddComponent<StyleSheet>();
    screen.Wire(sheet);

    auto header = UIKit::HeaderBar(screen, "Style");
    auto* counter = UIBadges::CoinCounter(header.right, true);
    auto* crt = static_cast<RectTransform*>(counter->transform());
    crt->setAnchorMin({1, 0.5f});
    crt->setAnchorMax({1, 0.5f});
    crt->setPivot({1, 0.5f});
    crt->setAnchoredPosition({0, 0});
    // Kept on the sheet so that RefreshUI can set the amount each time.
    sheet->coins = counter;

    UIStack stack(screen.column, UIStyle::kHeaderHeight, 7);
    auto* tabs = UIControls::TabBar(screen.column, {"New", "All", "Hot", "Favourite"}, kWidth, 60);
    stack.Place(static_cast<RectTransform*>(tabs->transform()));
    tabs->Select(1, false);

    auto pad = [](RectTransform* rt) {
        rt->setOffsetMin({UIStyle::kScreenPadding, rt->offsetMin().y});
        rt->setOffsetMax({-UIStyle::kScreenPadding, rt->offsetMax().y});
    };
    stack.Skip(2);
    auto* palette = stack.Next("palette", 32);
    pad(palette);
    Palette(palette);
    auto* type = stack.Next("type", 78);
    pad(type);
    sheet->score = Type(type);

    const float cardHeight = 312;
    // The card and the song row are placed from used(), then Skip accounts for their space.
    // Reading used() after the Skip would put them too low, and a changed height has to reach both
    // calls.
    RateCard(screen.column, stack.used() + Space::s, cardHeight);
    stack.Skip(cardHeight + Space::s);

    sheet->rows.push_back(SongRow(screen.column, stack.used() + Space::xs, 120));
    stack.Skip(120);

    std::vector<Engine::Ref<RectTransform>> rows;
    Buttons(screen.column, stack, rows);
    Controls(stack, rows);
    Icons(stack, rows);
    for (auto& r : rows) sheet->rows.push_back(r);
    return screen.root->gameObject();
}

SceneObject* StyleDemo::BuildDialog(Engine::Transform* parent) {
    auto dialog = UIKit::Dialog(parent, kDialogName, {600, 560}, "Daily reward");
    // A plain UIBase is enough, as this panel has no entrances or counters to refresh.
    auto* panel = dialog.root->gameObject()->AddComponent<UIBase>();
    dialog.Wire(panel);
    auto top = [](RectTransform* rt, float y) {
        rt->setAnchorMin({0.5f, 1});
        rt->setAnchorMax({0.5f, 1});
        rt->setAnchoredPosition({0, y});
    };
    auto bottom = [](RectTransform* rt, float y) {
        rt->setAnchorMin({0.5f, 0});
        rt->setAnchorMax({0.5f, 0});
        rt->setAnchoredPosition({0, y});
    };
    auto* chest = UIKit::Icon(dialog.body, "box", UIIcons::kChest, 160);
    top(chest->rectTransform(), -80);
    auto* worth = UIKit::Label(dialog.body, "coinText", "+100", TextStyle::Number, Pal::coinGoldLight);
    top(worth->rectTransform(), -184);
    auto video = UIButtons::Video(dialog.body, "Get 300", {400, UIStyle::kButtonHeight});
    // Adds up from the bottom: the lower button's centre at 36, its upper half, a Space::m gap,
    // then the video button's lower half. The halves are literals and do not follow the button
    // height constants.
    bottom(video.root, 36 + 36 + UIStyle::Space::m + 48);
    auto take = UIButtons::Ghost(dialog.body, "Just 100", {260, UIStyle::kButtonSmallHeight});
    bottom(take.root, 36);
    // Captures nothing, since kDialogType is a static constant. The listeners below hold it by
    // copy because they run long after this function has returned.
    auto close = [] { UIManager::Instance()->HidePanel(kDialogType, true); };
    dialog.close->onClick.AddListener(close);
    // Both reward buttons only show a toast and hide the dialog; no coin balance is changed here.
    video.button->onClick.AddListener([close] {
        UIManager::Instance()->ShowTip("Got 300 coins.", 1.5f);
        close();
    });
    take.button->onClick.AddListener([close] {
        UIManager::Instance()->ShowTip("Got 100 coins.", 1.5f);
        close();
    });
    return dialog.root->gameObject();
}

void StyleDemo::RegisterTemplates() {
    // Launch writes the same name constants into UInames, so a template's path and its panel's
    // entry stay in step.
    Engine::Resources::RegisterTemplate(std::string(UIManager::uiPath) + kSheetName, &BuildSheet);
    Engine::Resources::RegisterTemplate(std::string(UIManager::uiPath) + kDialogName, &BuildDialog);
}

void StyleDemo::Launch(bool openDialog) {
    RegisterTemplates();
    auto* cam = SceneObject::Create("Main Camera")->AddComponent<Engine::Camera>();
    cam->clearFlags = Engine::CameraClearFlags::SolidColor;
    cam->backgroundColor = Pal::background;
    auto* ui = SceneObject::CreateWith<RectTransform>("UIRoot");
    UIStyle::MakeCanvas(ui, 10);
    auto* manager = ui->AddComponent<UIManager>();
    manager->UInames[static_cast<int>(kSheetType)] = kSheetName;
    manager->UInames[static_cast<int>(kDialogType)] = kDialogName;
    // Added last, when the manager and its names are in place. The flag is set right after
    // creation and read in Start, on the first frame.
    ui->AddComponent<StyleDemo>()->openDialog = openDialog;
}

void StyleDemo::Start() {
    // The sheet is there from the first frame; its rows slide in.
    UIManager::Instance()->ShowPanel(kSheetType, false);
    if (openDialog) StartRoutine(OpenDialog());
}

Engine::Routine StyleDemo::OpenDialog() {
    // Waits in real time, so a changed time scale does not delay the dialog. The toast's 30
    // seconds keep it on screen well past the default screenshot time of 1.5 seconds.
    co_await Engine::WaitForSecondsRealtime(0.3f);
    UIManager::Instance()->ShowPanel(kDialogType, true);
    UIManager::Instance()->ShowTip("Watch a video to get 300 coins.", 30.0f);
}

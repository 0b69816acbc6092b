// MainClass: construction, the held level controllers, the fields by name and the shared operations.
// The screens are in screens.cpp, advertising in ads.cpp, lifecycle and keys in lifecycle.cpp.
#include "shell/main_class.hpp"

#include <functional>
#include <map>

#include "km_settings.hpp"

namespace km {

MainClass::MainClass(Stage& stage, Services& services, LevelFactory levels)
    : stage_(stage), services_(services), levels_(std::move(levels)) {
    GAME_MC = stage_.create("Main", "main");
    GAME_MC->gotoAndStop(1);
    GAME_MC->setPosition(0, 0);
    for (int n = 1; n <= 3; ++n) WalkIdArr[n] = settings::kWalkthroughUrls[n];
}

MainClass::~MainClass() {
    // Controllers may read the shell as they go, so they go while it is whole.
    Obj1.reset(), Obj2.reset(), Obj3.reset();
    retired_.clear();
    if (Clip* parent = GAME_MC->parent()) parent->removeChild(*GAME_MC);
}

void MainClass::start() {
    stage_.root().addChild(GAME_MC);
    // On the stage. Scaling the 800 x 480 design to the screen and delivering touches as pointer events are
    // the host's; the shell subscribes to the lifecycle and keys.
    Lifecycle& life = services_.lifecycle;
    life.stageActivated.connect(owner_, "onResume", [this] { onResume(); });
    life.activated.connect(owner_, "keepAwake", [&life] { life.keepAwake(); });
    life.deactivated.connect(owner_, "handleDeactivate", [this] { handleDeactivate(); });
    life.keyPressed.connect(owner_, "handleKeys", [this](KeyEvent& e) { handleKeys(e); });
    life.invoked.connect(owner_, "onInvoke", [&life] { life.invoked.disconnect("onInvoke"); });
    AdMobExample();
    GAME_START_FUN();
}

// [SECTION] held level controllers

std::unique_ptr<LevelController>* MainClass::slot(int n) {
    switch (n) {
        case 1:
            return &Obj1;
        case 2:
            return &Obj2;
        case 3:
            return &Obj3;
    }
    return nullptr;
}

LevelController* MainClass::level(int n) const {
    switch (n) {
        case 1:
            return Obj1.get();
        case 2:
            return Obj2.get();
        case 3:
            return Obj3.get();
    }
    return nullptr;
}

LevelController* MainClass::runningLevel() const {
    if (Obj1) return Obj1.get();
    if (Obj2) return Obj2.get();
    return Obj3.get();
}

void MainClass::dropLevel(int n) {
    auto* held = slot(n);
    if (!held || !*held) return;
    (*held)->retire();
    retired_.push_back(std::move(*held));
    ++levelGeneration_;
    // The controller may be dropping itself from its own handler: it goes when that event is over.
    stage_.post(owner_, "drop level", [this] { retired_.clear(); });
}

void MainClass::leaveLevel(int n) {
    dropLevel(n);
    HOME_PRESSED = false;
    GAME_STARTED = false;
    Level_next();
    // The level's clips have left the screen; with the last of them its content goes.
    GAME_MC_SUB.reset();
    GAME_MC_SUB_LEVEL1.reset(), GAME_MC_SUB_LEVEL2.reset(), GAME_MC_SUB_LEVEL3.reset();
    levelContent_.reset();
}

// Taken before the game screen's level holder reaches level n's frame, where the level's clip is made.
void MainClass::holdLevelContent(int n) {
    levelContent_ = levels_.content ? levels_.content(*this, n) : nullptr;
}

// [SECTION] the save notice

namespace {
constexpr double kSaveNoticeMs = 4000;
}

void MainClass::showSaveFailure() {
    log("save failed: the notice shows");
    if (auto notice = GAME_MC->child("saveNotice")) {
        showDialog(*notice);
        GAME_MC->setChildIndex(*notice, GAME_MC->numChildren() - 1);
    } else {
        stage_.log().contentError("missing clip " + GAME_MC->path() + ".saveNotice");
    }
    hideSaveNoticeLater();
}

void MainClass::hideSaveNoticeLater() {
    stage_.cancel(saveNoticeHide_);
    if (GAME_DEACTIVE) return;  // onResume starts the count
    saveNoticeHide_ = stage_.after(owner_, kSaveNoticeMs, "hideSaveNotice", [this] {
        if (auto notice = GAME_MC->child("saveNotice")) parkDialog(*notice);
    });
}

void MainClass::saveRunningLevel() {
    if (LevelController* c = runningLevel()) c->SAVE_FUN();
}

// [SECTION] fields by name

std::optional<nlohmann::json> MainClass::field(std::string_view name) const {
    using Read = std::function<nlohmann::json(const MainClass&)>;
    auto clip = [](ClipPtr MainClass::*member) {
        return Read([member](const MainClass& s) -> nlohmann::json {
            const ClipPtr& c = s.*member;
            return c ? nlohmann::json(c->path()) : nlohmann::json();
        });
    };
    auto flag = [](bool MainClass::*member) {
        return Read([member](const MainClass& s) { return s.*member; });
    };
    auto held = [](int n) { return Read([n](const MainClass& s) { return s.level(n) != nullptr; }); };
    static const std::map<std::string, Read, std::less<>> fields = {
        {"GAME_MC", clip(&MainClass::GAME_MC)},
        {"LEVEL_NUM", [](const MainClass& s) { return s.LEVEL_NUM; }},
        {"SELECT_CLIP", clip(&MainClass::SELECT_CLIP)},
        {"GAME_ONCE", flag(&MainClass::GAME_ONCE)},
        {"GAME_STARTED", flag(&MainClass::GAME_STARTED)},
        {"HOME_PRESSED", flag(&MainClass::HOME_PRESSED)},
        {"HINT_PRESSED", flag(&MainClass::HINT_PRESSED)},
        {"LevelAdShow2", flag(&MainClass::LevelAdShow2)},
        {"LevelAdShow3", flag(&MainClass::LevelAdShow3)},
        {"LevelAdShow", flag(&MainClass::LevelAdShow)},
        {"onLoaderStart", flag(&MainClass::onLoaderStart)},
        {"Obj1", held(1)},
        {"Obj2", held(2)},
        {"Obj3", held(3)},
        {"GAME_MC_SUB", clip(&MainClass::GAME_MC_SUB)},
        {"GAME_MC_SUB_LEVEL1", clip(&MainClass::GAME_MC_SUB_LEVEL1)},
        {"GAME_MC_SUB_LEVEL2", clip(&MainClass::GAME_MC_SUB_LEVEL2)},
        {"GAME_MC_SUB_LEVEL3", clip(&MainClass::GAME_MC_SUB_LEVEL3)},
        {"LOADPANCLIP", clip(&MainClass::LOADPANCLIP)},
        {"ADSCLIP", clip(&MainClass::ADSCLIP)},
        {"ADS_SUBCLIP", clip(&MainClass::ADS_SUBCLIP)},
        {"WalkIdArr", [](const MainClass& s) { return nlohmann::json(s.WalkIdArr); }},
        {"adStatus", flag(&MainClass::adStatus)},
        {"OnAdComplete", flag(&MainClass::OnAdComplete)},
        {"addisposed", flag(&MainClass::addisposed)},
        {"adIsshowed", flag(&MainClass::adIsshowed)},
        {"FinalAdShow", flag(&MainClass::FinalAdShow)},
        {"ExitAdShow", flag(&MainClass::ExitAdShow)},
        {"LevelCompletbg", flag(&MainClass::LevelCompletbg)},
        {"GAME_DEACTIVE", flag(&MainClass::GAME_DEACTIVE)},
        {"isBackground", flag(&MainClass::isBackground)},
        {"BackPressed", flag(&MainClass::BackPressed)},
        {"OnLoaderComplete", flag(&MainClass::OnLoaderComplete)},
        {"LoadOnce", flag(&MainClass::LoadOnce)},
        {"gameInterPause", flag(&MainClass::gameInterPause)},
    };
    auto it = fields.find(name);
    if (it == fields.end()) return std::nullopt;
    return it->second(*this);
}

// [SECTION] shared operations

void MainClass::playSound(const std::string& name) {
    if (!stage_.library().sounds.count(name)) {
        stage_.log().contentError("missing sound \"" + name + "\" [playSound]");
        return;
    }
    services_.sound.play(name);
}

void MainClass::Main_DisabledFunc() {
    GAME_MC->setMouseChildren(false);
}
void MainClass::Main_EnabledFunc() {
    GAME_MC->setMouseChildren(true);
}
bool MainClass::gateOpen() const {
    return GAME_MC->mouseChildren();
}

void MainClass::HINT_CHECK_FUN() {
    HINT_PRESSED = false;
    if (LEVEL_NUM < 1 || LEVEL_NUM > 3) {
        log("HINT_CHECK_FUN: no walkthrough for level " + std::to_string(LEVEL_NUM));
        return;
    }
    services_.browser.open(WalkIdArr[LEVEL_NUM]);
}

void MainClass::Level_next() {
    GAME_MC->gotoAndStop("a4");
}

void MainClass::rateBtnFun() {
    playSound("Button");
}

void MainClass::bindLabels(Clip& clip, const Owner& owner, const std::vector<LabelScript>& scripts) {
    km::bindLabels(clip, owner, scripts);
}

void MainClass::arm(Clip& button, const std::string& key, std::function<void()> fn) {
    button.setHandCursor(true);
    button.on(PointerType::Click, key, owner_, [fn = std::move(fn)](const PointerEvent&) { fn(); });
}

void MainClass::log(const std::string& line) {
    stage_.log().debug(line);
}

// Dialogs wait above the screen and are shown by moving them in.
void MainClass::showDialog(Clip& dialog) {
    dialog.setPosition(0, 0);
}
void MainClass::parkDialog(Clip& dialog) {
    dialog.setPosition(0, -800);
}

}  // namespace km

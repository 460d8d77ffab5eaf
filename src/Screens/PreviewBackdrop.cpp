/*
 * Puts a screen first among the panel manager's children and hangs the title from the top centre
 * of its column, 150 units down.
 */
#include "Screens/PreviewBackdrop.h"

#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Text.h"
#include "Panel/UIKit.h"
#include "Panel/UIManager.h"

void PreviewBackdrop::Show(const std::string& title) {
    auto screen = UIKit::Screen(UIManager::Instance()->transform(), "previewBackdrop");
    screen.root->SetAsFirstSibling();
    auto* name = UIKit::Label(screen.column, "title", title, TextStyle::Title);
    auto* rt = name->rectTransform();
    rt->setAnchorMin({0.5f, 1});
    rt->setAnchorMax({0.5f, 1});
    rt->setAnchoredPosition({0, -150});
}

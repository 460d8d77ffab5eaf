#pragma once
#include <deque>
#include <string>
#include <vector>

#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"
#include "Engine/Math/Vector2.h"

namespace Engine {
class RectTransform;
class ScrollRect;
}  // namespace Engine

// A recycling vertical list on the scrolling content of a scroll view. Only the rows that fit in
// the visible area plus one exist, whatever the length of the list: a row that scrolls out at one
// edge moves to the other and is filled with the entry that comes into view there. Entry k sits at
// -h/2 - k h below the content's top (h = itemSizeDelta.y); the content is h (listCount + 1) + 50
// high. Subclasses fill rows (SetItemData) and reload their entries (ReloadData).
class LoopScrollContent : public Engine::Component {
public:
    std::string itemPrefab;                         // template path of a row
    Engine::Ref<Engine::RectTransform> scrollView;  // the visible area
    Engine::Ref<Engine::ScrollRect> scrollRect;     // moves this content
    int itemShowMaxNum = 0;                         // rows that fit in the visible area, plus 1
    Engine::Vector2 itemSizeDelta{0, 140};          // only the height is used
    int listCount = 0;
    std::vector<Engine::Ref<Engine::RectTransform>> ListItmes;  // every row made so far
    int topIndex = 1;
    int bottomIndex = 0;  // the rows show entries bottomIndex .. bottomIndex + itemShowMaxNum
    Engine::Vector2 contentPos{};
    Engine::Vector2 contenSizeDelta{};

    // A vertical scroll view filling `area`: clipped, catching drags between rows too, with the
    // content a list component goes on (then Attach it).
    struct ScrollParts {
        Engine::RectTransform* view = nullptr;
        Engine::ScrollRect* scroll = nullptr;
        Engine::RectTransform* content = nullptr;
    };
    static ScrollParts MakeScrollArea(Engine::RectTransform* area);
    // This list on the content of `parts`, with rows of template `prefab`, `rowHeight` high.
    void Attach(const ScrollParts& parts, const std::string& prefab, float rowHeight);

    // Lays the list out anew for listCount, from its first entry, and scrolls to the top.
    void InitView();
    // The content moved: recycles at most one row at each edge.
    void OnDrag();
    // Fills a row with entry `index`; nothing here.
    virtual void SetItemData(Engine::RectTransform* row, int index);
    // Reloads the entries; nothing here.
    virtual void ReloadData(int index);

    // The rows on show, first entry first, and the entry a row shows (-1 for a row not on show).
    const std::deque<Engine::Ref<Engine::RectTransform>>& VisibleRows() const { return window_; }
    int EntryOf(const Engine::RectTransform* row) const;
    // Vertical position of entry k's centre below the content's top.
    float EntryY(int k) const { return -0.5f * itemSizeDelta.y - k * itemSizeDelta.y; }

    void Start() override;
    // Catches up when the content jumped more than a row in one frame (a fling, a scroll to the
    // end), and lays out again when the visible area changes height (a resized window).
    void LateUpdate() override;

protected:
    Engine::RectTransform* Content() const;
    bool laidOut() const { return laidOut_; }

private:
    void Bind();
    // Rows for entries first .. first + n - 1; the window starts at `first`.
    void Fill(int first);
    // One recycling step at each edge; whether a row moved.
    bool Recycle();
    Engine::RectTransform* TakeRow(size_t poolIndex);
    void Place(Engine::RectTransform* row, int k);
    int RowsThatFit() const;

    std::deque<Engine::Ref<Engine::RectTransform>> window_;
    int firstEntry_ = 0;  // entry of window_.front()
    bool bound_ = false;
    bool laidOut_ = false;
    float laidOutViewHeight_ = -1;
};

/*
 * Shows a long list with a small, reused set of row objects. InitView sizes the content for the
 * whole list and calls Fill, which takes rows from the pool ListItmes and puts them into window_,
 * a deque in entry order. Scrolling then calls Recycle, through OnDrag and again in LateUpdate, to
 * move rows from one end of the deque to the other. Slot i of window_ stands for entry bottomIndex
 * + i, and topIndex stays bottomIndex + 1; code that changes one must change the others with it.
 * Attach has to come before InitView, which needs the row height and the view.
 */
#include "Screens/LoopScrollContent.h"

#include <algorithm>
#include <cmath>

#include "Engine/Core/Log.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Resources/Resources.h"
#include "Engine/Tween/TweenManager.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectMask2D.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/ScrollRect.h"
#include "Panel/UIKit.h"

using Engine::RectTransform;

namespace {
constexpr const char* kLog = "LoopScrollContent";
// Room below the last entry.
constexpr float kContentTail = 50.0f;
}  // namespace

LoopScrollContent::ScrollParts LoopScrollContent::MakeScrollArea(RectTransform* area) {
    ScrollParts parts;
    parts.view = UIKit::Stretch("scrollView", area);
    // The whole area catches drags, also between rows.
    parts.view->gameObject()->AddComponent<Engine::Image>()->setColor(Engine::Color::clear());
    parts.view->gameObject()->AddComponent<Engine::RectMask2D>();
    parts.scroll = parts.view->gameObject()->AddComponent<Engine::ScrollRect>();
    parts.scroll->horizontal = false;
    parts.scroll->vertical = true;
    parts.content = UIKit::Node("Content", parts.view, {0.5f, 1.0f}, {}, {0, 0});
    parts.content->setAnchorMin({0.0f, 1.0f});
    parts.content->setAnchorMax({1.0f, 1.0f});
    // With anchor and pivot at the top edge, the content's anchored y is the distance scrolled
    // down, which Recycle and LateUpdate rely on. The zero width offset makes it as wide as the
    // view; InitView sets the height.
    parts.content->setPivot({0.5f, 1.0f});
    parts.content->setSizeDelta({0.0f, 0.0f});
    parts.content->setAnchoredPosition({0.0f, 0.0f});
    parts.scroll->setContent(parts.content);
    parts.scroll->setViewport(parts.view);
    return parts;
}

void LoopScrollContent::Attach(const ScrollParts& parts, const std::string& prefab, float rowHeight) {
    itemPrefab = prefab;
    scrollView = parts.view;
    scrollRect = parts.scroll;
    // A width of 0 makes TakeRow stretch the rows across the list; a positive width would give
    // centred rows of that width.
    itemSizeDelta = {0.0f, rowHeight};
}

void LoopScrollContent::SetItemData(RectTransform* /*row*/, int /*index*/) {}

void LoopScrollContent::ReloadData(int /*index*/) {}

RectTransform* LoopScrollContent::Content() const {
    return static_cast<RectTransform*>(transform());
}

void LoopScrollContent::Start() {
    Bind();
}

// Called from both Start and InitView, since a list may be laid out before its Start. bound_ keeps
// it to one listener, and without a scrollRect it stays false so a later call can still bind.
void LoopScrollContent::Bind() {
    if (bound_ || !scrollRect) return;
    bound_ = true;
    const Engine::Ref<LoopScrollContent> self(this);
    scrollRect->onValueChanged.AddListener([self](Engine::Vector2) {
        if (self) self->OnDrag();
    });
}

int LoopScrollContent::RowsThatFit() const {
    const float h = itemSizeDelta.y;
    const RectTransform* view = scrollView.get();
    const float height = view ? view->rect().height : 0.0f;
    // Rounded down plus one: a view 1000 high with rows of 140 gives 7 + 1 = 8. Fill adds one
    // more, and 9 is the most rows such a view can touch when both edge rows are cut. A height of
    // 0 or less gives 1 and avoids the division.
    return h > 0 ? static_cast<int>(height / h) + 1 : 1;
}

int LoopScrollContent::EntryOf(const RectTransform* row) const {
    for (size_t i = 0; i < window_.size(); ++i)
        if (window_[i].get() == row) return bottomIndex + static_cast<int>(i);
    return -1;
}

void LoopScrollContent::InitView() {
    Bind();
    itemShowMaxNum = RowsThatFit();
    contentPos = {0, 0};
    topIndex = 1;
    bottomIndex = 0;
    RectTransform* content = Content();
    content->setPivot({0.5f, 1.0f});
    // One row height and the tail are added below the entries: 10 entries of 140 give 140 * 11 +
    // 50 = 1590.
    content->setSizeDelta({content->sizeDelta().x, itemSizeDelta.y * (listCount + 1) + kContentTail});
    contenSizeDelta = content->sizeDelta();
    Fill(0);
    // Any leftover fling is stopped before the position is reset, or it would carry the list away
    // from the top again.
    if (Engine::ScrollRect* scroll = scrollRect.get()) scroll->StopMovement();
    content->setAnchoredPosition({content->anchoredPosition().x, contentPos.y});
}

// Returns the pooled row of a slot, building it only when the slot is empty. Returns null when the
// template yields no RectTransform; the object made is then destroyed so it does not stay in the
// list.
RectTransform* LoopScrollContent::TakeRow(size_t poolIndex) {
    while (ListItmes.size() <= poolIndex) ListItmes.emplace_back();
    if (RectTransform* row = ListItmes[poolIndex].get()) return row;
    Engine::SceneObject* made = Engine::Resources::Instantiate(itemPrefab, Content());
    auto* row = made ? dynamic_cast<RectTransform*>(made->transform()) : nullptr;
    if (!row) {
        Engine::Log::Error(kLog, "row template ", itemPrefab, " built no interface element");
        if (made) Engine::Destroy(made);
        return nullptr;
    }
    if (itemSizeDelta.x > 0) {
        row->setAnchorMin({0.5f, 1.0f});
        row->setAnchorMax({0.5f, 1.0f});
        row->setSizeDelta(itemSizeDelta);
    } else {
        // As wide as the list.
        row->setAnchorMin({0.0f, 1.0f});
        row->setAnchorMax({1.0f, 1.0f});
        row->setSizeDelta({0.0f, itemSizeDelta.y});
    }
    // EntryY gives the centre of an entry, so the pivot must be the row's centre.
    row->setPivot({0.5f, 0.5f});
    ListItmes[poolIndex] = row;
    return row;
}

void LoopScrollContent::Place(RectTransform* row, int k) {
    // A row still sliding in from the entrance would carry its old place along.
    Engine::TweenManager::Kill(row);
    // With rows of 140, entry 2 lands at -70 - 280 = -350.
    row->setAnchoredPosition({0.0f, EntryY(k)});
}

void LoopScrollContent::Fill(int first) {
    // Rows beyond the new window stay in the pool, inactive, for a later and larger layout.
    for (auto& row : ListItmes)
        if (row) row->gameObject()->SetActive(false);
    window_.clear();
    // A list longer than itemShowMaxNum gets one spare row for recycling; a shorter one gets just
    // a row per entry and never needs to recycle.
    const int n = itemShowMaxNum < listCount ? itemShowMaxNum + 1 : listCount;
    // Keeps the window inside the list: with 20 entries and 9 rows, a request for entry 15 starts
    // at 11 and shows 11 to 19. An empty list gives 0.
    first = std::clamp(first, 0, std::max(0, listCount - n));
    bottomIndex = first;
    topIndex = first + 1;
    for (int k = 0; k < n; ++k) {
        RectTransform* row = TakeRow(static_cast<size_t>(k));
        if (!row) break;
        row->gameObject()->SetActive(true);
        row->SetSiblingIndex(k);
        Place(row, first + k);
        SetItemData(row, first + k);
        window_.push_back(row);
    }
    laidOut_ = true;
    laidOutViewHeight_ = scrollView ? scrollView->rect().height : 0.0f;
}

// Moves at most one row and reports whether it did. The comparisons are strict, and after a move
// forward y is already past h * bottomIndex, so the second branch cannot undo the first.
bool LoopScrollContent::Recycle() {
    if (window_.empty()) return false;
    const float y = Content()->anchoredPosition().y;
    const float h = itemSizeDelta.y;
    bool moved = false;
    // Moving on: the top row has left the view; it becomes the entry below the last.
    if (y > contentPos.y + h * topIndex) {
        // The entry just below the window. With 8 fitting rows of 140 and topIndex 1, scrolling
        // past 140 hides entry 0 and its row becomes entry 9. At the end of the list k reaches
        // listCount and nothing moves.
        const int k = topIndex + itemShowMaxNum;
        if (k < listCount) {
            bottomIndex = topIndex;
            ++topIndex;
            // Copied before the pop, which destroys the deque's own element.
            Engine::Ref<RectTransform> row = window_.front();
            window_.pop_front();
            window_.push_back(row);
            if (row) {
                // Sibling order follows entry order, as Fill sets it up.
                row->SetAsLastSibling();
                SetItemData(row.get(), k);
                Place(row.get(), k);
            }
            moved = true;
        }
    }
    // Moving back: the entry above the first comes into view; the bottom row takes it.
    if (bottomIndex > 0 && y < contentPos.y + h * bottomIndex) {
        topIndex = bottomIndex;
        --bottomIndex;
        Engine::Ref<RectTransform> row = window_.back();
        window_.pop_back();
        window_.push_front(row);
        if (row) {
            row->SetAsFirstSibling();
            SetItemData(row.get(), bottomIndex);
            Place(row.get(), bottomIndex);
        }
        moved = true;
    }
    return moved;
}

void LoopScrollContent::OnDrag() {
    Recycle();
}

void LoopScrollContent::LateUpdate() {
    if (!laidOut_) return;
    const float h = itemSizeDelta.y;
    // Differences of up to half a unit are ignored. The new height is stored even when the number
    // of fitting rows stays the same, so later changes are measured from it.
    if (scrollView && std::fabs(scrollView->rect().height - laidOutViewHeight_) > 0.5f) {
        laidOutViewHeight_ = scrollView->rect().height;
        if (RowsThatFit() != itemShowMaxNum) {
            itemShowMaxNum = RowsThatFit();
            // Refills from the current first entry, so a resize keeps the place in the list, where
            // InitView would go back to the top.
            Fill(bottomIndex);
            return;
        }
    }
    if (h <= 0 || window_.empty()) return;
    // Where the window belongs for the content's position; a jump of more than a window is
    // refilled at once rather than walked row by row.
    const float y = Content()->anchoredPosition().y - contentPos.y;
    const int n = static_cast<int>(window_.size());
    // At y = 1500 with rows of 140 the window should start at entry 10. Pulling the content past
    // the top makes y negative, which the clamp turns into 0.
    const int wanted = std::clamp(static_cast<int>(std::floor(y / h)), 0, std::max(0, listCount - n));
    if (std::abs(wanted - bottomIndex) > n) {
        Fill(wanted);
        return;
    }
    // At most n steps are needed here, as larger jumps were refilled above; the loop ends as soon
    // as a step moves nothing.
    for (int i = 0; i <= n && Recycle(); ++i) {
    }
}

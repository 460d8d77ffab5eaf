/*
 * Animates any type that can be added, subtracted and scaled through a getter and a setter, with
 * separate arithmetic for int and Quaternion. Startup reads the current value and fixes start, end
 * and change; after that ApplyValue computes from those stored values and hands the result to the
 * setter, without asking the getter again. Tween::To builds such a tweener and registers it.
 */
#pragma once
#include <cmath>
#include <functional>
#include <utility>

#include "Engine/Tween/Tweener.h"

namespace Engine {

// How each kind of value is combined; the generic form needs +, - and * float.
template <class V>
struct TweenValueTraits {
    static V Add(const V& a, const V& b) { return a + b; }
    static V Change(const V& start, const V& end) { return end - start; }
    static V Evaluate(const V& start, const V&, const V& change, float eased, int loopOffset) {
        return start + change * (static_cast<float>(loopOffset) + eased);
    }
};

template <>
struct TweenValueTraits<int> {
    static int Add(int a, int b) { return a + b; }
    static int Change(int start, int end) { return end - start; }
    static int Evaluate(int start, int, int change, float eased, int loopOffset) {
        // Computed in double and rounded to the nearest integer, not truncated: start 0, change 10
        // and eased 0.26 give about 2.6, which is shown as 3.
        double v = static_cast<double>(start) +
                   static_cast<double>(change) * (loopOffset + static_cast<double>(eased));
        return static_cast<int>(std::lround(v));
    }
};

template <>
struct TweenValueTraits<Quaternion> {
    // The offset goes on the right of the current rotation; quaternion products depend on order,
    // so swapping the two changes the result.
    static Quaternion Add(const Quaternion& a, const Quaternion& b) { return a * b; }
    static Quaternion Change(const Quaternion&, const Quaternion&) { return Quaternion::identity(); }
    // Rotations do not accumulate over incremental loops: each loop turns start -> end again.
    static Quaternion Evaluate(const Quaternion& start, const Quaternion& end, const Quaternion&, float eased,
                               int) {
        return Quaternion::Slerp(start, end, eased);
    }
};

// A tweener over a getter and a setter.
template <class V>
class ValueTweener : public Tweener {
public:
    using Getter = std::function<V()>;
    using Setter = std::function<void(V)>;
    // Adjusts start/end after they are known (rotation tweens take the short way round).
    using Adjust = void (*)(V& start, V& end);

    ValueTweener(Getter getter, Setter setter, V endValue, float duration)
        : getter_(std::move(getter)), setter_(std::move(setter)), input_(endValue) {
        // The comparison also fails for NaN, so a NaN or negative duration becomes 0, which
        // ApplyState shows as a jump without dividing by it.
        duration_ = duration > 0.0f ? duration : 0.0f;
    }

    void SetAdjust(Adjust a) { adjust_ = a; }
    const V& startValue() const { return start_; }
    const V& endValue() const { return end_; }

protected:
    void Startup() override {
        V current = getter_();
        if (isFrom_) {
            // With a current value of 2 and an input of 5, a relative From plays from 7 to 2 and a
            // plain one from 5 to 2.
            start_ = relative_ ? TweenValueTraits<V>::Add(current, input_) : input_;
            end_ = current;
        } else {
            start_ = current;
            end_ = relative_ ? TweenValueTraits<V>::Add(current, input_) : input_;
        }
        // Must run before Change, which is derived from the adjusted ends. Relative tweens skip
        // it, so their offset stays as given.
        if (adjust_ && !relative_) adjust_(start_, end_);
        change_ = TweenValueTraits<V>::Change(start_, end_);
        if (isFrom_) setter_(start_);
    }
    void ApplyValue(float eased, int loopOffset) override {
        setter_(TweenValueTraits<V>::Evaluate(start_, end_, change_, eased, loopOffset));
    }

private:
    Getter getter_;
    Setter setter_;
    V input_;
    V start_{}, end_{}, change_{};
    Adjust adjust_ = nullptr;
};

// type_identity_t leaves V to be deduced from endValue alone, so lambdas can be passed for the
// getter and setter.
template <class V>
std::shared_ptr<Tweener> Tween::To(std::type_identity_t<std::function<V()>> getter,
                                   std::type_identity_t<std::function<void(V)>> setter, V endValue,
                                   float duration) {
    // Tested before the moves below, which leave both functions in an unspecified state. A missing
    // function gives a killed tween, not a null pointer.
    bool valid = getter && setter;
    auto t = std::make_shared<ValueTweener<V>>(std::move(getter), std::move(setter), endValue, duration);
    if (!valid) t->KillInternal(false);
    Register(t);
    return t;
}

}  // namespace Engine

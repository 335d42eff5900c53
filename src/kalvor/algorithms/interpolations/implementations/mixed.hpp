// Mixed: the blend of two curves, B * factor + (1 - factor) * A, both at the same unclamped x.
#pragma once
#include "kalvor/algorithms/interpolations/implementations/classes.hpp"

#include <cstring>
#include <memory>
#include <new>

namespace kalvor::implementations {
namespace {

double evaluateMixed(InterpolationCoreObject* self, double x);

bool isMixed(InterpolationCoreObject* curve) { return curve->table->evaluate == evaluateMixed; }

double mix(const MixedObject& self, double a, double b) { return b * self.factor + (1.0 - self.factor) * a; }

// The mixes still waiting for a side's value, innermost last. It starts on the native stack and
// moves to the heap only for deep trees.
class MixStack {
public:
    struct Frame {
        MixedObject* mixed;
        double a;  // the value of side a, once known
        int stage;  // 0: a is next, 1: b is next, 2: both known
    };

    bool push(MixedObject* mixed) {
        if (size_ == capacity_ && !grow()) return false;
        frames_[size_++] = Frame{mixed, 0.0, 0};
        return true;
    }
    Frame& top() { return frames_[size_ - 1]; }
    bool pop() { return --size_ > 0; }

private:
    bool grow() {
        std::size_t capacity = capacity_ * 2;
        std::unique_ptr<Frame[]> frames(new (std::nothrow) Frame[capacity]);
        if (!frames) return false;
        std::memcpy(frames.get(), frames_, size_ * sizeof(Frame));
        heap_ = std::move(frames);
        frames_ = heap_.get();
        capacity_ = capacity;
        return true;
    }

    Frame inline_[32];
    std::unique_ptr<Frame[]> heap_;
    Frame* frames_ = inline_;
    std::size_t capacity_ = 32;
    std::size_t size_ = 0;
};

// Side a before side b, as in the plain recursion; a mix of mixes of any depth is walked with the
// stack above instead of the native one. Each mix keeps its sides alive and the caller keeps the
// first, so no pointer on the stack can go stale while a side runs scripting-side code.
double evaluateMixedTree(MixedObject& root, double x) {
    MixStack stack;
    if (!stack.push(&root)) {
        PyErr_NoMemory();
        kv::reportUnraisable(kv::qualified<kModule, "Mixed", "evaluate">);
        return 0.0;
    }
    double value = 0.0;
    for (;;) {
        MixStack::Frame& frame = stack.top();
        InterpolationCoreObject* side = frame.stage == 0 ? frame.mixed->a : frame.mixed->b;
        if (frame.stage < 2) {
            if (frame.stage == 1) frame.a = value;
            ++frame.stage;
            if (isMixed(side)) {
                if (!stack.push(&as<MixedObject>(side))) {
                    PyErr_NoMemory();
                    kv::reportUnraisable(kv::qualified<kModule, "Mixed", "evaluate">);
                    return 0.0;
                }
                continue;
            }
            value = side->evaluate(x);
            if (frame.stage == 1) continue;  // now side b
        }
        value = mix(*frame.mixed, frame.a, value);
        if (!stack.pop()) return value;
    }
}

double evaluateMixed(InterpolationCoreObject* self, double x) {
    auto& mixed = as<MixedObject>(self);
    if (isMixed(mixed.a) || isMixed(mixed.b)) return evaluateMixedTree(mixed, x);
    double a = mixed.a->evaluate(x);
    double b = mixed.b->evaluate(x);
    return mix(mixed, a, b);
}

struct Mixed {
    using Layout = MixedObject;
    struct Prepared {
        double factor;
        kv::Ref a, b;
    };
    static bool prepare(PyTypeObject* type, PyObject* args, PyObject* kwargs, Prepared& prepared) {
        std::array<PyObject*, 3> bound;
        if (!bindArguments(type, args, kwargs, std::array{"factor", "a", "b"}, 3, bound) ||
            !kv::toDouble(bound[0], prepared.factor) || !isCurveArgument(bound[1], "a") ||
            !isCurveArgument(bound[2], "b"))
            return false;
        prepared.a = kv::Ref::borrow(bound[1]);
        prepared.b = kv::Ref::borrow(bound[2]);
        return true;
    }
    static void store(Layout& self, Prepared& prepared) {
        self.factor = prepared.factor;
        self.a = reinterpret_cast<InterpolationCoreObject*>(prepared.a.release());
        self.b = reinterpret_cast<InterpolationCoreObject*>(prepared.b.release());
    }
    // A NaN factor fails the range test.
    static std::int32_t clamped(Layout& self) {
        return self.a->clamped && self.b->clamped && self.factor >= 0.0 && self.factor <= 1.0;
    }
};

}  // namespace
}  // namespace kalvor::implementations

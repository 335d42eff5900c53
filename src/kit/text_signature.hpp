// Text signatures: the interpreter reads a function's parameters from the start of its doc text,
// "name($self, /, matrix, ignoreTranslation=False)\n--\n\n", and a class's from its tp_doc,
// "FloatList(length=0, capacity=-1)\n--\n\n"; nothing follows, so __doc__ stays empty. The text is built
// at compile time from the Signature that binds the arguments:
//   {"transform", kv::method<pyTransform>(), METH_FASTCALL | METH_KEYWORDS,
//    kv::methodDoc<transformSignature>}
#pragma once
#include "kit/declaration.hpp"
#include "kit/signature.hpp"

#include <string_view>

namespace kv {

// What the interpreter passes ahead of the arguments, shown as "$module" or "$self" and dropped
// once bound; a class's own signature has none.
enum class Receiver { module, self, none };

namespace detail {

constexpr std::string_view receiverText(Receiver receiver) {
    switch (receiver) {
        case Receiver::module: return "$module";
        case Receiver::self: return "$self";
        case Receiver::none: break;
    }
    return "";
}

// Appends to `out` when it is given; counts in any case.
struct TextWriter {
    char* out;
    std::size_t size = 0;
    constexpr void put(std::string_view text) {
        for (char c : text) {
            if (out != nullptr) out[size] = c;
            ++size;
        }
    }
};

template <std::size_t N>
constexpr std::size_t writeText(const Signature<N>& signature, Receiver receiver, char* out) {
    TextWriter writer{out};
    writer.put(signature.function());
    writer.put("(");
    bool first = receiver == Receiver::none;
    if (!first) {
        writer.put(receiverText(receiver));
        writer.put(", /");
    }
    if (signature.isKeywordOnly() && N > 0) {
        writer.put(first ? "*" : ", *");
        first = false;
    }
    for (std::size_t i = 0; i < N; ++i) {
        if (!first) writer.put(", ");
        first = false;
        writer.put(signature.name(i));
        if (i < signature.required()) continue;
        // Not a constant expression, so the build fails: the text would claim a parameter required.
        if (signature.defaultText(i) == nullptr) throw "an optional parameter needs its default text";
        writer.put("=");
        writer.put(signature.defaultText(i));
    }
    writer.put(")\n--\n\n");
    return writer.size;
}

template <const auto& S, Receiver R>
inline constexpr auto textOf = [] {
    FixedString<writeText(S, R, nullptr) + 1> text;
    writeText(S, R, text.text);
    return text;
}();

}  // namespace detail

// The doc text of a method, a module function or a class (its tp_doc).
template <const auto& S>
inline constexpr const char* methodDoc = detail::textOf<S, Receiver::self>.text;
template <const auto& S>
inline constexpr const char* functionDoc = detail::textOf<S, Receiver::module>.text;
template <const auto& S>
inline constexpr const char* classDoc = detail::textOf<S, Receiver::none>.text;

}  // namespace kv

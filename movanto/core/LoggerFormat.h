// The program's log formats follow the Windows printf rule: "l" before an integer conversion
// reads 32 bits, "I64" reads 64 bits, "I32" 32 bits and "I" alone a pointer-sized value. The C
// library of this platform reads "%ld" as 64 bits, so the logger rewrites those prefixes
// (LogVFormat), and LogFormat checks at compile time that every argument has the width its
// conversion reads under that rule: a 64-bit long passed to "%ld" does not compile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace logformat {

// Flags, width and precision between '%' and the size prefix.
constexpr bool IsFieldChar(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == ' ' || c == '#' || c == '.' || c == '*';
}

constexpr bool IsIntegerConversion(char c) {
    return c == 'd' || c == 'i' || c == 'o' || c == 'u' || c == 'x' || c == 'X';
}

// The size prefixes that mean something else on Windows than in the C library.
enum class WindowsSize : unsigned char {
    None,         // no Windows prefix: the C library's meaning holds
    Bits64,       // "I64" (or "I64l" before an integer conversion): read as "ll"
    Bits32,       // "I32", or "l" before an integer conversion: read with no prefix
    PointerSized, // "I" before an integer conversion: read as "z"
};

struct WindowsPrefix {
    WindowsSize size;
    int length; // characters of the prefix
};

// The Windows prefix at p (just after the flags, width and precision).
constexpr WindowsPrefix ReadWindowsPrefix(const char* p) {
    // The Windows library lets a redundant "l" follow "I64": "%I64ld" is still 64-bit.
    if (p[0] == 'I' && p[1] == '6' && p[2] == '4' && p[3] == 'l' && IsIntegerConversion(p[4]))
        return {WindowsSize::Bits64, 4};
    if (p[0] == 'I' && p[1] == '6' && p[2] == '4')
        return {WindowsSize::Bits64, 3};
    if (p[0] == 'I' && p[1] == '3' && p[2] == '2')
        return {WindowsSize::Bits32, 3};
    if (p[0] == 'I' && IsIntegerConversion(p[1]))
        return {WindowsSize::PointerSized, 1};
    if (p[0] == 'l' && IsIntegerConversion(p[1]))
        return {WindowsSize::Bits32, 1};
    return {WindowsSize::None, 0};
}

namespace detail {

// What one argument hands to the variadic call, after the default promotions.
enum class Kind : unsigned char { Int32, Int64, Double, LongDouble, Text, WideText, Pointer, Null, Other };

template <typename T> consteval Kind KindOf() {
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_same_v<U, std::nullptr_t>) {
        return Kind::Null;
    } else if constexpr (std::is_pointer_v<U>) {
        using P = std::remove_cv_t<std::remove_pointer_t<U>>;
        if constexpr (std::is_same_v<P, char> || std::is_same_v<P, signed char> ||
                      std::is_same_v<P, unsigned char>)
            return Kind::Text;
        else if constexpr (std::is_same_v<P, wchar_t>)
            return Kind::WideText;
        else
            return Kind::Pointer;
    } else if constexpr (std::is_integral_v<U> || std::is_enum_v<U>) {
        static_assert(sizeof(U) <= 8);
        return sizeof(U) <= 4 ? Kind::Int32 : Kind::Int64;
    } else if constexpr (std::is_same_v<U, long double>) {
        return Kind::LongDouble;
    } else if constexpr (std::is_floating_point_v<U>) {
        return Kind::Double;
    } else {
        return Kind::Other;
    }
}

// A bad format stops the compilation in one of these (they are not constexpr); the name says why.
inline void argument_is_not_32_bits_as_its_conversion_reads_use_I64d_or_lld_for_64_bits() {}
inline void argument_is_not_64_bits_as_its_conversion_reads() {}
inline void argument_is_not_pointer_sized_as_its_conversion_reads() {}
inline void integer_conversion_gets_an_argument_that_is_no_integer() {}
inline void percent_s_needs_a_char_text() {}
inline void percent_ls_needs_a_wide_text() {}
inline void percent_p_needs_a_pointer() {}
inline void floating_conversion_needs_a_double() {}
inline void percent_Lf_needs_a_long_double() {}
inline void star_width_or_precision_needs_a_32_bit_int() {}
inline void argument_is_no_number_pointer_or_text() {}
inline void format_has_more_conversions_than_arguments() {}
inline void format_has_more_arguments_than_conversions() {}
inline void format_has_an_unknown_conversion() {}
inline void percent_n_is_not_allowed_in_a_log_format() {}
inline void format_is_null() {}

enum class Reads : unsigned char { Int32, Int64, Double, LongDouble, Text, WideText, Pointer };

constexpr void Expect(Reads reads, Kind given) {
    if (given == Kind::Other)
        argument_is_no_number_pointer_or_text();
    switch (reads) {
    case Reads::Int32:
        if (given == Kind::Int64)
            argument_is_not_32_bits_as_its_conversion_reads_use_I64d_or_lld_for_64_bits();
        else if (given != Kind::Int32)
            integer_conversion_gets_an_argument_that_is_no_integer();
        break;
    case Reads::Int64:
        if (given == Kind::Int32)
            argument_is_not_64_bits_as_its_conversion_reads();
        else if (given != Kind::Int64)
            integer_conversion_gets_an_argument_that_is_no_integer();
        break;
    case Reads::Double:
        if (given != Kind::Double)
            floating_conversion_needs_a_double();
        break;
    case Reads::LongDouble:
        if (given != Kind::LongDouble)
            percent_Lf_needs_a_long_double();
        break;
    case Reads::Text:
        if (given != Kind::Text && given != Kind::Null)
            percent_s_needs_a_char_text();
        break;
    case Reads::WideText:
        if (given != Kind::WideText && given != Kind::Null)
            percent_ls_needs_a_wide_text();
        break;
    case Reads::Pointer:
        if (given != Kind::Pointer && given != Kind::Text && given != Kind::WideText && given != Kind::Null)
            percent_p_needs_a_pointer();
        break;
    }
}

constexpr bool IsFloatingConversion(char c) {
    return c == 'f' || c == 'F' || c == 'e' || c == 'E' || c == 'g' || c == 'G' || c == 'a' || c == 'A';
}

// What the integer conversion reads with the C library's own prefix (after the Windows ones).
constexpr Reads IntegerWidth(const char* prefix, int length) {
    if (length == 0)
        return Reads::Int32;
    if (length == 2 && prefix[0] == 'h' && prefix[1] == 'h')
        return Reads::Int32; // promoted
    if (length == 1 && prefix[0] == 'h')
        return Reads::Int32; // promoted
    if (length == 2 && prefix[0] == 'l' && prefix[1] == 'l')
        return Reads::Int64;
    if (length == 1 && (prefix[0] == 'j' || prefix[0] == 'z' || prefix[0] == 't' || prefix[0] == 'q'))
        return sizeof(size_t) == 8 ? Reads::Int64 : Reads::Int32;
    format_has_an_unknown_conversion();
    return Reads::Int32;
}

// Walks the format and checks each argument against what its conversion reads.
constexpr void CheckFormat(const char* format, const Kind* kinds, size_t count) {
    if (!format) {
        format_is_null();
        return;
    }
    size_t next = 0;
    auto take = [&](Reads reads) {
        if (next >= count)
            format_has_more_conversions_than_arguments();
        else
            Expect(reads, kinds[next++]);
    };
    for (const char* p = format; *p; ++p) {
        if (*p != '%')
            continue;
        ++p;
        if (*p == '%')
            continue;
        for (; IsFieldChar(*p); ++p)
            if (*p == '*')
                take(Reads::Int32);
        WindowsPrefix windows = ReadWindowsPrefix(p);
        p += windows.length;
        const char* prefix = p;
        while (*p == 'h' || *p == 'l' || *p == 'L' || *p == 'j' || *p == 'z' || *p == 't' || *p == 'q')
            ++p;
        int length = static_cast<int>(p - prefix);
        char c = *p;
        if (c == '\0') {
            format_has_an_unknown_conversion();
            return;
        }
        if (windows.size != WindowsSize::None) {
            if (length != 0 || !IsIntegerConversion(c))
                format_has_an_unknown_conversion();
            else if (windows.size == WindowsSize::Bits64)
                take(Reads::Int64);
            else if (windows.size == WindowsSize::Bits32)
                take(Reads::Int32);
            else if (sizeof(void*) == 8)
                take(Reads::Int64);
            else
                take(Reads::Int32);
            continue;
        }
        if (IsIntegerConversion(c)) {
            take(IntegerWidth(prefix, length));
        } else if (IsFloatingConversion(c)) {
            if (length == 0 || (length == 1 && prefix[0] == 'l'))
                take(Reads::Double);
            else if (length == 1 && prefix[0] == 'L')
                take(Reads::LongDouble);
            else
                format_has_an_unknown_conversion();
        } else if (c == 'c' || c == 'C') {
            if (length == 0 || (length == 1 && prefix[0] == 'l'))
                take(Reads::Int32);
            else
                format_has_an_unknown_conversion();
        } else if (c == 's') {
            if (length == 0)
                take(Reads::Text);
            else if (length == 1 && prefix[0] == 'l')
                take(Reads::WideText);
            else
                format_has_an_unknown_conversion();
        } else if (c == 'S') {
            if (length == 0)
                take(Reads::WideText);
            else
                format_has_an_unknown_conversion();
        } else if (c == 'p') {
            if (length == 0)
                take(Reads::Pointer);
            else
                format_has_an_unknown_conversion();
        } else if (c == 'n') {
            percent_n_is_not_allowed_in_a_log_format();
        } else {
            format_has_an_unknown_conversion();
        }
    }
    if (next != count)
        format_has_more_arguments_than_conversions();
}

} // namespace detail

// A log format checked against the argument types at compile time; made only from a constant
// text (a string literal).
template <typename... Args> class BasicLogFormat {
public:
    template <typename Text>
    requires std::is_convertible_v<const Text&, const char*>
    consteval BasicLogFormat(const Text& text) : m_text(text) {
        constexpr detail::Kind kinds[sizeof...(Args) + 1] = {detail::KindOf<Args>()..., detail::Kind::Other};
        detail::CheckFormat(m_text, kinds, sizeof...(Args));
    }

    constexpr const char* Text() const { return m_text; }

private:
    const char* m_text;
};

} // namespace logformat

// The arguments are taken by value (arrays as pointers), as the variadic call passes them.
template <typename... Args> using LogFormat = logformat::BasicLogFormat<std::type_identity_t<Args>...>;

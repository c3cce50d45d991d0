#pragma once
// The C++20 coroutine library under its standard names. Older libc++ (the browser toolchain's) has it
// only as <experimental/coroutine>; its names are brought into std so that the compiler, which looks
// for std::coroutine_traits first, and our code see one set.
#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif

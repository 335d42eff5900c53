// Native faces of the slice utilities, bound as the typed lists bind them and run on the buffers of
// bytes and bytearray objects, so pytest can compare them with the interpreter's own list slicing.
#include "kalvor/data_structures/lists/utils.hpp"
#include "kvtest.hpp"

#include <climits>
#include <cstdlib>
#include <memory>

namespace kvtest {
namespace {

namespace lu = kalvor::utils;

// Runs the native slice functions on memory borrowed from Python buffer objects, turning their raw
// outputs into Python values. The bind fills the three shared function pointers that the wrappers
// call. Each wrapper converts its arguments and holds any buffer export through the native call,
// releasing it by destructor on every path. Extraction also checks the function's contract on its
// result places, raising AssertionError where it is broken, while removal works in place on the
// caller's bytearray.
lu::PredictSliceLength* predictSliceLength = nullptr;
lu::GetValuesInSlice* getValuesInSlice = nullptr;
lu::RemoveValuesInSlice* removeValuesInSlice = nullptr;

bool bind() {
    kv::Sibling utils(lu::kModule);
    return utils.function("predictSliceLength", predictSliceLength) &&
           utils.function("removeValuesInSlice", removeValuesInSlice) &&
           utils.function("getValuesInSlice", getValuesInSlice);
}

// A buffer export held for one call.
class Buffer {
public:
    Buffer() = default;
    // Copying is disabled because two objects holding the same view would release it twice.
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    ~Buffer() {
        if (held_) PyBuffer_Release(&view_);
    }
    // Use once per object: a second call would overwrite view_ while the first export was still
    // held. On failure Python's error is set and the destructor releases nothing.
    bool acquire(PyObject* object, int flags) {
        held_ = PyObject_GetBuffer(object, &view_, flags) == 0;
        return held_;
    }
    // Without an export this gives null, and size() gives 0, which is how None becomes an empty
    // source in getValuesInSlicePy.
    char* data() const { return held_ ? static_cast<char*>(view_.buf) : nullptr; }
    Py_ssize_t size() const { return held_ ? view_.len : 0; }

private:
    Py_buffer view_{};
    bool held_ = false;
};

// The array handed back by getValuesInSlice is released with free, so unique_ptr needs this in
// place of its usual delete.
struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};

// None succeeds without touching out, so the caller sets the default there beforehand.
bool optionalSize(PyObject* value, Py_ssize_t& out) {
    return value == Py_None || kv::toIndex(value, out);
}

PyObject* predictSliceLengthPy(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (nargs != 3) return kv::raise(PyExc_TypeError, "predictSliceLength(start, stop, step)");
    Py_ssize_t start, stop, step;
    if (!kv::toIndex(args[0], start) || !kv::toIndex(args[1], stop) || !kv::toIndex(args[2], step))
        return nullptr;
    return PyLong_FromSsize_t(predictSliceLength(start, stop, step));
}

// getValuesInSlice(buffer or None, elementSize, sliceObject, length=None) -> (result, count, bytes).
// A length beyond the buffer is only for calls that must fail before reading anything.
PyObject* getValuesInSlicePy(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (nargs < 3 || nargs > 4)
        return kv::raise(PyExc_TypeError, "getValuesInSlice(buffer, elementSize, slice, length=None)");
    Buffer source;
    if (args[0] != Py_None && !source.acquire(args[0], PyBUF_SIMPLE)) return nullptr;
    long wide = PyLong_AsLong(args[1]);
    if (wide == -1 && PyErr_Occurred()) return nullptr;
    // A long can be wider than int, and without this range check the cast below could silently
    // change the element size.
    if (wide < INT_MIN || wide > INT_MAX) return kv::raise(PyExc_OverflowError, "elementSize beyond int");
    int elementSize = static_cast<int>(wide);
    // Only whole elements count: 10 bytes with elementSize 4 give length 2. A zero or negative
    // size gives 0, which avoids the division and still lets the native function see the odd size.
    Py_ssize_t length = elementSize > 0 ? source.size() / elementSize : 0;
    if (nargs == 4 && !optionalSize(args[3], length)) return nullptr;

    // The address of a local object serves as the marker, since it can be neither null nor a newly
    // allocated buffer. Together with the -7 it shows whether the call wrote to its result places.
    void* const untouched = &source;
    void* newArray = untouched;
    Py_ssize_t newLength = -7;
    kv::Ref result = kv::Ref::steal(
        getValuesInSlice(source.data(), length, elementSize, &newArray, &newLength, args[2]));
    if (!result) {
        // A failing call must leave both places as they were. If it didn't, the AssertionError
        // replaces the call's own error; otherwise that error is passed on.
        if (newArray != untouched || newLength != -7)
            return kv::raise(PyExc_AssertionError, "a failed call changed its result places");
        return nullptr;
    }
    // Ownership is taken before the checks below, so each later return frees the array.
    std::unique_ptr<void, FreeDeleter> owned(newArray);
    if (newArray == nullptr)
        return kv::raise(PyExc_AssertionError, "a successful call gave no buffer");
    // A slice can't select more elements than the source has, so a count outside 0 to length is
    // reported before it is used to size the copy.
    if (newLength < 0 || newLength > length)
        return kv::raise(PyExc_AssertionError, "element count %zd out of range", newLength);
    kv::Ref data = kv::Ref::steal(
        PyBytes_FromStringAndSize(static_cast<const char*>(newArray), newLength * elementSize));
    if (!data) return nullptr;
    return Py_BuildValue("(OnO)", result.get(), newLength, data.get());
}

// removeValuesInSlice(bytearray, elementSize, start, stop, step, arrayLength=None) -> result; the
// byte length defaults to the whole buffer and may not exceed it.
PyObject* removeValuesInSlicePy(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (nargs < 5 || nargs > 6)
        return kv::raise(PyExc_TypeError,
                         "removeValuesInSlice(buffer, elementSize, start, stop, step, arrayLength=None)");
    Buffer target;
    // Asking for a writable view rejects read-only objects such as bytes. While the export is
    // held, a bytearray can't be resized, so the pointer stays valid during the call.
    if (!target.acquire(args[0], PyBUF_WRITABLE)) return nullptr;
    Py_ssize_t elementSize, start, stop, step;
    if (!kv::toIndex(args[1], elementSize) || !kv::toIndex(args[2], start) ||
        !kv::toIndex(args[3], stop) || !kv::toIndex(args[4], step))
        return nullptr;
    Py_ssize_t arrayLength = target.size();
    if (nargs == 6 && !optionalSize(args[5], arrayLength)) return nullptr;
    // arrayLength counts bytes, not elements. A smaller value limits the call to the front of the
    // buffer; a larger one would let it run past the end.
    if (arrayLength > target.size())
        return kv::raise(PyExc_ValueError, "arrayLength beyond the buffer");
    return removeValuesInSlice(target.data(), arrayLength, elementSize, start, stop, step);
}

const PyMethodDef methods[] = {
    {"predictSliceLength", kv::method<predictSliceLengthPy>(), METH_FASTCALL, nullptr},
    {"getValuesInSlice", kv::method<getValuesInSlicePy>(), METH_FASTCALL, nullptr},
    {"removeValuesInSlice", kv::method<removeValuesInSlicePy>(), METH_FASTCALL, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

Register section({"list_utils", methods, bind});

}  // namespace
}  // namespace kvtest

/*
 * Builds a list of a requested length by walking round a source list's elements. getRepeatFunction
 * asks the registry for the data type's class, looks at what its default value is made of and
 * hands out a matching function; `repeat` makes that choice and calls the function at once. Python
 * lists are cycled here, either sharing the elements or passing each one through a copy function,
 * while typed lists and polygon lists are asked to repeat themselves. The selection, the constants
 * and the held variants are process-wide and are filled by startUp, which has to succeed before
 * anything else here runs.
 */
#include "kalvor/algorithms/lists/repeat.hpp"

#include "kalvor/algorithms/lists/dispatch.hpp"
#include "kit/kit.hpp"

#include <cstring>

namespace kalvor::repeat {
namespace {

namespace la = list_algorithms;

la::Selection selection;

// startUp binds these seven objects as module attributes as well. The C++ code reads the held
// objects, so replacing an attribute such as getSocketClass from a script does not change what
// getRepeatFunction does.
kv::Constant functools{kv::importedModule<"functools">};
kv::Constant islice{kv::imported<"itertools", "islice">};
kv::Constant cycle{kv::imported<"itertools", "cycle">};
kv::Constant getSocketClass{kv::imported<kv::host::kSocketsInfo, "getSocketClass">};
kv::Constant isCopyable{kv::imported<kv::host::kSocketsInfo, "isCopyable">};
kv::Constant toBaseDataType{kv::imported<kv::host::kSocketsInfo, "toBaseDataType">};
kv::Constant getCopyFunction{kv::imported<kv::host::kSocketsInfo, "getCopyFunction">};

kv::Constant partialName{kv::intern<"partial">};
kv::Constant repeatedName{kv::intern<"repeated">};
// The parentheses in the format make this a one-element tuple, the form in which a vectorcall
// takes its keyword names.
kv::Constant lengthKeyword{[] { return Py_BuildValue("(s)", "length"); }};

// The published plain variants, which the selector hands out as they are.
PyObject* noCopyVariant = nullptr;
// The selector wraps this one in a partial that fixes copyFunction, so its caller passes (myList,
// length) as with the other variants.
PyObject* copyVariant = nullptr;
PyObject* rawListVariant = nullptr;
PyObject* polygonListVariant = nullptr;

// The stop of islice(cycle(myList), length), with islice's messages. None would make an endless
// cycle that fills the memory, so it is refused as the typed lists refuse it.
bool isliceStop(PyObject* length, Py_ssize_t& out) {
    if (length == Py_None) {
        PyErr_SetString(PyExc_TypeError, "'NoneType' object cannot be interpreted as an integer");
        return false;
    }
    // Anything with __index__ is accepted. A value too large for Py_ssize_t raises instead of
    // being clipped, which would otherwise turn into a huge allocation.
    Py_ssize_t stop = PyNumber_AsSsize_t(length, PyExc_OverflowError);
    // -1 is both the error return and a genuine -1, and both end in this message; whatever the
    // conversion raised is replaced by the ValueError. A length of -2 gets past here and meets the
    // other message below.
    if (stop == -1) {
        PyErr_Clear();
        PyErr_SetString(PyExc_ValueError,
                        "Stop argument for islice() must be None or an integer: 0 <= x <= sys.maxsize.");
        return false;
    }
    if (stop < 0) {
        PyErr_SetString(PyExc_ValueError,
                        "Indices for islice() must be None or an integer: 0 <= x <= sys.maxsize.");
        return false;
    }
    out = stop;
    return true;
}

// Item k of the result is item k mod n of the source. Each item gains all its references at once
// and the pointers are copied in doubling blocks, as the interpreter's own list repetition does. No
// Python code runs while the items are read.
PyObject* cycled(PyObject* source, Py_ssize_t length) {
    const Py_ssize_t n = PyList_GET_SIZE(source);
    // An empty source gives an empty list whatever the length is. The test also keeps the
    // divisions by n below from dividing by zero.
    if (n == 0) return PyList_New(0);
    PyObject* result = PyList_New(length);
    // A null result carries the allocation's exception to the caller. For length 0 there is
    // nothing to fill, and an empty list need not have an item array to copy into.
    if (result == nullptr || length == 0) return result;
    PyObject** items = reinterpret_cast<PyListObject*>(source)->ob_item;
    PyObject** target = reinterpret_cast<PyListObject*>(result)->ob_item;
    // With n = 3 and length = 8, passes is 2 and rest is 2: items 0 and 1 are used three times and
    // item 2 twice, 8 references in all.
    const Py_ssize_t passes = length / n, rest = length % n;
    for (Py_ssize_t i = 0; i < n; ++i) {
        const Py_ssize_t uses = passes + (i < rest ? 1 : 0);
        // When length is below n the items past the end have no uses and keep their count. Nothing
        // between here and the return can fail, so the added references always match the pointers
        // written.
        if (uses > 0) Py_SET_REFCNT(items[i], Py_REFCNT(items[i]) + uses);
    }
    // The first block is one whole cycle, or only its start when length is shorter. With n = 3 and
    // length = 8 the blocks are 3, 3 and 2 pointers, the last one cut to fit.
    Py_ssize_t copied = n < length ? n : length;
    std::memcpy(target, items, static_cast<std::size_t>(copied) * sizeof(PyObject*));
    while (copied < length) {  // `copied` stays a multiple of n, so the cycle goes on unbroken
        const Py_ssize_t block = copied < length - copied ? copied : length - copied;
        std::memcpy(target + copied, target, static_cast<std::size_t>(block) * sizeof(PyObject*));
        copied += block;
    }
    return result;
}

// The result holds the very objects of myList, not copies. None passes the type check and is
// turned down on its own, with the message that iterating over it would give.
PyObject* repeat_PythonList_NoCopy(PyObject* myList, PyObject* length) {
    if (!la::checkPythonList("myList", myList)) return nullptr;
    if (myList == Py_None) return kv::raise(PyExc_TypeError, "'NoneType' object is not iterable");
    Py_ssize_t count;
    if (!isliceStop(length, count)) return nullptr;  // may run Python code that changes myList
    // The size of myList is read inside cycled, after the length conversion, so a list changed by
    // that conversion is taken as it now stands.
    return cycled(myList, count);
}

// copyFunction may change myList: each element is read with a bounds check and held during its call.
PyObject* repeat_PythonList_Copy(PyObject* copyFunction, PyObject* myList, PyObject* length) {
    if (!la::checkPythonList("myList", myList)) return nullptr;
    if (myList == Py_None) return kv::raise(PyExc_TypeError, "object of type 'NoneType' has no len()");
    // The period of the cycle is fixed here, before any Python code can run. Elements added to
    // myList later are ignored, and a list that shrinks ends in the IndexError below.
    const Py_ssize_t n = PyList_GET_SIZE(myList);
    Py_ssize_t count;
    if (!isliceStop(length, count)) return nullptr;
    // Appending to an empty list, rather than filling one of the final size, means that no
    // unfilled slot exists while copyFunction runs.
    kv::Ref result = kv::Ref::steal(PyList_New(0));
    if (!result || n == 0) return result.release();
    for (Py_ssize_t k = 0, i = 0; k < count; ++k) {
        if (i >= PyList_GET_SIZE(myList)) return kv::raise(PyExc_IndexError, "list index out of range");
        kv::Ref element = kv::Ref::borrow(PyList_GET_ITEM(myList, i));
        kv::Ref copy = kv::Ref::steal(PyObject_CallOneArg(copyFunction, element.get()));
        if (!copy || PyList_Append(result.get(), copy.get()) < 0) return nullptr;
        // The index goes back to 0 after n elements, so with n = 2 and count = 5 the positions
        // read are 0, 1, 0, 1, 0.
        if (++i == n) i = 0;
    }
    return result.release();
}

// Calls list.repeated(length=length). The count of 1 covers only the object itself, as the method
// call expects; the second entry is matched with the name in lengthKeyword.
PyObject* callRepeated(PyObject* list, PyObject* length) {
    PyObject* arguments[] = {list, length};
    return PyObject_VectorcallMethod(repeatedName.get(), arguments, 1, lengthKeyword.get());
}

// The method is looked up on the object at each call, so a subclass with its own `repeated` is
// served by it.
PyObject* repeat_RawList(PyObject* myList, PyObject* length) {
    if (!core_lists::argumentOrNone(selection.rawList(), myList, "myList")) return nullptr;
    return callRepeated(myList, length);
}

PyObject* repeat_PolygonIndexList(PyObject* myList, PyObject* length) {
    if (!core_lists::argumentOrNone(selection.polygons().type, myList, "myList")) return nullptr;
    return callRepeated(myList, length);
}

// Copies only when the element type is copyable and copies are wanted; the registry is asked
// whether it is copyable in every case.
PyObject* pythonListVariant(PyObject* dataType, PyObject* makeElementCopies) {
    // Both the copyable question and the copy function go by this base type, not by the data type
    // the caller named.
    kv::Ref baseDataType = kv::Ref::steal(PyObject_CallOneArg(toBaseDataType.get(), dataType));
    if (!baseDataType) return nullptr;
    kv::Ref copyable = kv::Ref::steal(PyObject_CallOneArg(isCopyable.get(), baseDataType.get()));
    bool copies;
    if (!copyable || !kv::toTruth(copyable.get(), copies)) return nullptr;
    // The truth of makeElementCopies is tested only for a copyable type, and then overwrites
    // `copies`. For other types it is never looked at, so an object whose truth test raises goes
    // unnoticed.
    if (copies && makeElementCopies != nullptr && !kv::toTruth(makeElementCopies, copies)) return nullptr;
    if (!copies) return Py_NewRef(noCopyVariant);
    kv::Ref partial = kv::Ref::steal(PyObject_GetAttr(functools.get(), partialName.get()));
    if (!partial) return nullptr;
    kv::Ref copyFunction = kv::Ref::steal(PyObject_CallOneArg(getCopyFunction.get(), baseDataType.get()));
    if (!copyFunction) return nullptr;
    // Gives partial(copyVariant, copyFunction), a new object at each selection, unlike the other
    // variants, which are the same function each time.
    PyObject* arguments[] = {copyVariant, copyFunction.get()};
    return PyObject_Vectorcall(partial.get(), arguments, 2, nullptr);
}

// `makeElementCopies` null means true.
PyObject* getRepeatFunction(PyObject* dataType, PyObject* makeElementCopies) {
    la::Representation representation;
    if (!selection.select(getSocketClass.get(), dataType, representation)) return nullptr;
    switch (representation) {
        case la::Representation::pythonList: return pythonListVariant(dataType, makeElementCopies);
        // makeElementCopies has no say for typed and polygon lists.
        case la::Representation::typedList: return Py_NewRef(rawListVariant);
        case la::Representation::polygonList: return Py_NewRef(polygonListVariant);
    }
    return nullptr;
}

// Passing null for makeElementCopies means that elements of a copyable type are copied.
PyObject* repeat(PyObject* dataType, PyObject* myList, PyObject* length) {
    if (!la::checkDataType(dataType)) return nullptr;
    kv::Ref function = kv::Ref::steal(getRepeatFunction(dataType, nullptr));
    if (!function) return nullptr;
    PyObject* arguments[] = {myList, length};
    return PyObject_Vectorcall(function.get(), arguments, 2, nullptr);
}

// ---- Python faces

constexpr kv::Signature<2> getRepeatFunctionSignature{"getRepeatFunction", {"dataType", "makeElementCopies"},
                                                      {"True"}};
constexpr kv::Signature<3> repeatSignature{"repeat", {"dataType", "myList", "length"}, 3};
constexpr kv::Signature<2> noCopySignature{"repeat_PythonList_NoCopy", {"myList", "length"}, 2};
constexpr kv::Signature<3> copySignature{"repeat_PythonList_Copy", {"copyFunction", "myList", "length"}, 3};
constexpr kv::Signature<2> rawListSignature{"repeat_RawList", {"myList", "length"}, 2};
constexpr kv::Signature<2> polygonListSignature{"repeat_PolygonIndexList", {"myList", "length"}, 2};

// The number, the size of the signature and the parameter count of the C++ function have to agree,
// because pyBound spreads its bound array over the function's parameters.
constexpr auto pyGetRepeatFunction = la::pyBound<2, getRepeatFunctionSignature, getRepeatFunction>;
constexpr auto pyRepeat = la::pyBound<3, repeatSignature, repeat>;
constexpr auto pyRepeat_PythonList_NoCopy = la::pyBound<2, noCopySignature, repeat_PythonList_NoCopy>;
constexpr auto pyRepeat_PythonList_Copy = la::pyBound<3, copySignature, repeat_PythonList_Copy>;
constexpr auto pyRepeat_RawList = la::pyBound<2, rawListSignature, repeat_RawList>;
constexpr auto pyRepeat_PolygonIndexList = la::pyBound<2, polygonListSignature, repeat_PolygonIndexList>;

// The function objects keep pointing into this table, so it has to stay in static storage; the
// null entry marks its end.
PyMethodDef methods[] = {
    {"getRepeatFunction", kv::method<pyGetRepeatFunction>(), la::kFastcall,
     kv::functionDoc<getRepeatFunctionSignature>},
    {"repeat", kv::method<pyRepeat>(), la::kFastcall, kv::functionDoc<repeatSignature>},
    {"repeat_PythonList_NoCopy", kv::method<pyRepeat_PythonList_NoCopy>(), la::kFastcall,
     kv::functionDoc<noCopySignature>},
    {"repeat_PythonList_Copy", kv::method<pyRepeat_PythonList_Copy>(), la::kFastcall,
     kv::functionDoc<copySignature>},
    {"repeat_RawList", kv::method<pyRepeat_RawList>(), la::kFastcall, kv::functionDoc<rawListSignature>},
    {"repeat_PolygonIndexList", kv::method<pyRepeat_PolygonIndexList>(), la::kFastcall,
     kv::functionDoc<polygonListSignature>},
    {nullptr, nullptr, 0, nullptr},
};

// The chain stops at the first failure. bindImports also makes the imported constants, so
// makeConstants lists just the three that are not published. keepPublished reads its functions
// back as module attributes and therefore has to follow PyModule_AddFunctions.
bool startUp(PyObject* module) {
    return selection.bind() && kv::makeConstants({&partialName, &repeatedName, &lengthKeyword}) &&
           la::bindImports(module, {{"functools", &functools},
                                    {"islice", &islice},
                                    {"cycle", &cycle},
                                    {"getSocketClass", &getSocketClass},
                                    {"isCopyable", &isCopyable},
                                    {"toBaseDataType", &toBaseDataType},
                                    {"getCopyFunction", &getCopyFunction}}) &&
           PyModule_AddFunctions(module, methods) == 0 &&
           la::keepPublished(module, {{"repeat_PythonList_NoCopy", &noCopyVariant},
                                      {"repeat_PythonList_Copy", &copyVariant},
                                      {"repeat_RawList", &rawListVariant},
                                      {"repeat_PolygonIndexList", &polygonListVariant}});
}

}  // namespace
}  // namespace kalvor::repeat

KV_MODULE(repeat, kalvor::repeat)

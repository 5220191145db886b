#pragma once
// The class an object really is. typeid of a call's result warns that the call runs inside
// typeid; passing the object through this parameter keeps the call outside.
#include <typeinfo>

namespace tolvane::test {

template<class T>
const std::type_info &ClassOf(const T &object)
{
    return typeid(object);
}

} // namespace tolvane::test

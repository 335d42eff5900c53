// Everything a module of the system needs from the kit.
#pragma once
#include "kit/convert.hpp"
#include "kit/declaration.hpp"
#include "kit/errors.hpp"
#include "kit/exports.hpp"
#include "kit/module.hpp"
#include "kit/names.hpp"
#include "kit/node_class.hpp"
#include "kit/override.hpp"
#include "kit/ref.hpp"
#include "kit/signature.hpp"
#include "kit/table.hpp"
#include "kit/type.hpp"

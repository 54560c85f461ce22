// The table functions of expressions: read, sum, average and store into the named tables of the
// table service.
#pragma once

#include "objects/expr/expr.h"

namespace rux {
namespace expr {

void table_size(int argc, const Node *argv, Node *result, t_expr *x);
void table_sum(int argc, const Node *argv, Node *result, t_expr *x);
void table_sumrange(int argc, const Node *argv, Node *result, t_expr *x);
void table_avg(int argc, const Node *argv, Node *result, t_expr *x);
void table_avgrange(int argc, const Node *argv, Node *result, t_expr *x);
void table_store(int argc, const Node *argv, Node *result, t_expr *x);

}  // namespace expr
}  // namespace rux

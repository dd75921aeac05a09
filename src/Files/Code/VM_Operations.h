// The one list of the decoded operations (VMOpKind): VM_Program.h makes the
// enum of it, the dispatch loop its table of handlers and VM_OpKindName the
// names, so the three always agree.
//
// VM_OPERATION(Name, span) is an operation eOp_Name whose loop label is
// L_Name; VM_OPERATION4(Name, span) a group of four by VMArith (eOp_Name,
// eOp_Name_SUB, eOp_Name_MUL, eOp_Name_DIV, labels L_Name_ADD .. L_Name_DIV):
// the operation's kind is the group's first kind plus the VMArith. span is
// the number of operations (instructions) that the fast form of a sequence
// covers and steps over when it is done; 1 for one instruction. Sequences
// that include array index checks add one operation per checked index
// (VMElemSpan, VMElem2Span).
//
// Every user of the list defines both macros, includes this file and
// undefines them.
// clang-format off
VM_OPERATION(Generic, 1)        // the instruction's handler
VM_OPERATION(End, 1)            // the end of the code
VM_OPERATION(Push4, 1)          // push .e, .i, .f, .b: the 4 bytes in ki
VM_OPERATION(Push8, 1)          // push .d, .l: the 8 bytes in bits
VM_OPERATION(PushVar, 1)        // push .v of a variable of an instance code, no index
VM_OPERATION(PushElem, 1)       // push .v with an array index from the stack
VM_OPERATION(PopVar, 1)         // pop .v / .i into a variable of an instance code, no index
VM_OPERATION(PopElem, 1)        // pop .v with an array index from the stack
VM_OPERATION(B, 1)
VM_OPERATION(Bt, 1)
VM_OPERATION(Bf, 1)
VM_OPERATION(CmpVV, 1)          // slt .. sgt of two values (sub: the relation)
VM_OPERATION(CmpIV, 1)
VM_OPERATION(CmpII, 1)
VM_OPERATION(ConvVB, 1)         // a value tested as a truth value
VM_OPERATION(ConvIV, 1)         // an integer or truth value made a value
VM_OPERATION(ConvVI, 1)         // a value made an integer
VM_OPERATION(PopzV, 1)
VM_OPERATION(Popz4, 1)
VM_OPERATION(Popz8, 1)
VM_OPERATION(PopEnv, 1)         // popenv, normal form
VM_OPERATION(CallScript, 1)     // call of a script (id: the script's index)
VM_OPERATION(RetV, 1)           // ret .v
// Sequences.
VM_OPERATION(VarKCmp, 3)        // push.v x; push k; compare      -> x rel k
VM_OPERATION(VarKCmpBr, 4)      // push.v x; push k; compare; bt/bf
VM_OPERATION(VarSCmp, 3)        // push.v x; push.s s; compare    -> x rel s
VM_OPERATION(ElemRead, 4)       // push inst; push.v i; conv.v.i; push.v a[] -> a[i] (a of inst)
VM_OPERATION(ElemWrite, 4)      // push inst; push.v i; conv.v.i; pop.v a[]  -> a[i] = top
                                // (each conv.v.i of an element operation may be followed
                                // by the array index check: branchIf 1)
VM_OPERATION(Join3Pop, 6)       // push.v x; push.v y; add; push.v z; add; pop t -> t = x + y + z
// By meaning, whatever the sequence around them.
VM_OPERATION(ModRem, 1)         // mod or rem of two numbers, each a value, a double or an integer
VM_OPERATION(KModRem, 2)        // push k; mod/rem       -> top mod k (sub: the opcode)
VM_OPERATION(VarKModRem, 3)     // push.v x; push k; mod/rem -> x mod k
VM_OPERATION(ArithII, 1)        // add, sub or mul of two integers (sub: VMArith)
VM_OPERATION(VarTextAppend, 4)  // push.v x; push.s s; add.s.v; pop.v.v x -> x = x + s
VM_OPERATION(SetText, 2)        // push.s s; pop .s x                    -> x = s
// The same as eOp_ElemRead / eOp_ElemWrite with two indexes: push inst;
// push.v i; conv.v.i; push k; mul.i.i; push.v j; conv.v.i; add.i.i; then
// the access of a[] at the packed index i * k + j.
VM_OPERATION(Elem2Read, 9)
VM_OPERATION(Elem2Write, 9)
// push.v x; push k; arith; push k2; mod/rem -> (x op k) mod k2 (the
// eOp_KModRem of k2 follows the eOp_VarKArith).
VM_OPERATION(VarKArithModRem, 5)
// Two operations on three values and a pop: arith; arith; pop t ->
// t = a op2 (b op1 c), c on top (an eOp_ArithVV and an eOp_ArithVVPop).
VM_OPERATION(ArithVV2Pop, 3)
// x = x + k for a local with a slot, then the loop's test x < k2 (an
// eOp_VarUpdateLoop whose test reads x): k2 in id2 / inst2 (VMStepBound),
// the test's branchIf in branchIf, its target in target, the operation
// after its branch in ki (both distances from the jump back, 4 on).
VM_OPERATION(LocalAddLoopLt, 4)
// The array index check of the integer on top (break with the check's
// immediate): an index within 0 .. 31999 goes on at once.
VM_OPERATION(IndexCheck, 1)
// b to a test of a variable against a constant and its branch (the top
// of a loop): the test runs at once.
VM_OPERATION(BTest, 1)
// Arithmetic, four kinds each.
VM_OPERATION4(ArithVV, 1)       // add, sub, mul, div of two values
VM_OPERATION4(ArithIV, 1)       // the same, an integer on top of a value
VM_OPERATION4(VarKArith, 3)     // push.v x; push k; arith        -> x op k
VM_OPERATION4(VarUpdate, 4)     // push.v x; push k; arith; pop x -> x = x op k
VM_OPERATION4(VarVarArith, 3)   // push.v x; push.v y; arith  -> x op y
VM_OPERATION4(KArith, 2)        // push k; arith                  -> top op k
VM_OPERATION4(VarArith, 2)      // push.v y; arith                -> top op y
// The same three followed by a pop into a variable: the result goes
// straight to the variable (the pop's operation follows the sequence).
VM_OPERATION4(ArithVVPop, 2)
VM_OPERATION4(VarVarArithPop, 4)
VM_OPERATION4(VarArithPop, 3)
// An element of an array at a variable's index (eOp_ElemRead /
// eOp_ElemWrite) with arithmetic: x = x op a[i] (push.v x, the element
// read, arith, pop x), and a[i] = x op y (an eOp_VarVarArith, then the
// element write).
VM_OPERATION4(VarElemUpdate, 7)
VM_OPERATION4(VarVarArithElem, 7)
// x = x op a[i, j] (the element read by an eOp_Elem2Read after x's).
VM_OPERATION4(VarElem2Update, 12)
// top op y stored at once into the element of the eOp_Elem2Write after
// it: a[i, j] = top op y.
VM_OPERATION4(VarArithElem2, 11)
// x = x op k (an eOp_VarUpdate) followed by a b to its loop's test (an
// eOp_BTest): the test runs at once, on the new x when it tests x
// (branchIf 1).
VM_OPERATION4(VarUpdateLoop, 4)
// clang-format on

// The one list of the decoded operations (VMOpKind) and of their variants:
// VM_Program.h makes the enum and the spans of it, the dispatch loop its
// table of labels, the labels of the listed forms and the rows linking
// chooses the variants by, the decoder its matchers and their bounds
// (through the spans) and the VM programs bench the names, so they always
// agree. The loop has no label of an operation that is not a row here.
//
// VM_OPERATION(Name, span, form, made) is an operation eOp_Name whose loop
// label is L_Name; VM_OPERATION4(Name, span, form, made) a group of four by
// VMArith (eOp_Name, eOp_Name_SUB, eOp_Name_MUL, eOp_Name_DIV, labels
// L_Name_ADD .. L_Name_DIV): the operation's kind is the group's first kind
// plus the VMArith. span is the number of operations (instructions) that the
// fast form of a sequence covers and steps over when it is done; 1 for one
// instruction. Sequences that include array index checks add one operation
// per checked index (VMElemSpanOf, VMElem2SpanOf).
//
// form says how the loop's label runs the operation: OWN, the loop writes
// the label itself; otherwise the label calls the fast form of the same
// name (VM_ArithForms.h, VM_VariableForms.h; DEPTH: one that takes the call
// depth too) and, when the form does not do it, runs the plainer way:
// GENERIC the instruction's handler, BASE the operation of the sequence's
// first instruction alone, AS_Name the operation Name (of the same VMArith
// for a group of four).
//
// CMPBR: the label compares the operation's variable, read the way its
// source allows (ReadSource, VM_FastPaths.h), with the constant k and
// branches; IN_PLACE_CMPBR the same for a coordinate of the position of self
// read in place (ReadSelfCoordinate), any other builtin going to the label of
// its source's general row (L_sourceKCmpBr).
//
// made says what in the decoder (VM_Decode.cpp) makes the operation: NONE,
// the instruction's own decoding; MATCH(f), the matcher f of the first pass,
// which tries f at every instruction (Fuse walks the list's matchers, each
// once, in the order of their first rows; no two match at one instruction,
// so that order changes nothing); PASS(f), the later pass f, which Decode
// runs in its own order, each pass building on the operations of those
// before it.
//
// VM_VARIANT(Name, Of, source, when, form) is a variant of the operation
// eOp_Of, with the loop label L_Name (VM_VARIANT4: a group of four by VMArith,
// of the group eOp_Of, labels L_Name_ADD .. L_Name_DIV): the label linking
// gives an operation of kind Of (LinkProgram, VM_Dispatch.cpp) whose variable
// is of source (VMSource: Arg, one of the script's own arguments;
// SelfBuiltin, a builtin variable of self; SelfField, a user variable of
// self) and of which when holds (VM_WHEN_ in VM_Dispatch.cpp: ANY; a
// relation, SLT .. SGT; LT_F and LT_T, < with a branchIf of 0 and 1;
// POP_BUILTIN, x = x op y whose pop stores into a builtin of self;
// POP_BUILTIN_Y_FIELD, the same with y a user variable of self). The first
// row of the operation that fits wins. form as for the operations; the
// decoder never makes a variant (linking does).
//
// Every user of the list defines VM_OPERATION and VM_OPERATION4, includes
// this file and undefines them; a user that defines VM_VARIANT and
// VM_VARIANT4 (and undefines them after) gets the variants too. Only the
// decoder reads made (and defines MATCH, PASS and NONE for it).
#ifndef VM_VARIANT
#define VM_VARIANT(Name, Of, source, when, form)
#define VM_VARIANT4(Name, Of, source, when, form)
#define VM_VARIANTS_LEFT_OUT
#endif
// clang-format off
VM_OPERATION(Generic, 1, OWN, NONE)                               // the instruction's handler
VM_OPERATION(End, 1, OWN, NONE)                                   // the end of the code
VM_OPERATION(Push4, 1, OWN, NONE)                                 // push .e, .i, .f, .b: the 4 bytes in ki
VM_OPERATION(Push8, 1, OWN, NONE)                                 // push .d, .l: the 8 bytes in bits
VM_OPERATION(PushVar, 1, DEPTH, NONE)                             // push .v of a variable of an instance code, no index
VM_OPERATION(PushElem, 1, GENERIC, NONE)                          // push .v with an array index from the stack
VM_OPERATION(PopVar, 1, DEPTH, NONE)                              // pop .v / .i into a variable of an instance code, no index
VM_OPERATION(PopElem, 1, GENERIC, NONE)                           // pop .v with an array index from the stack
VM_OPERATION(B, 1, OWN, NONE)
VM_OPERATION(Bt, 1, OWN, NONE)
VM_OPERATION(Bf, 1, OWN, NONE)
VM_OPERATION(CmpVV, 1, GENERIC, NONE)                             // slt .. sgt of two values (sub: the relation)
VM_OPERATION(CmpIV, 1, GENERIC, NONE)
VM_OPERATION(CmpII, 1, GENERIC, NONE)
VM_OPERATION(ConvVB, 1, GENERIC, NONE)                            // a value tested as a truth value
VM_OPERATION(ConvIV, 1, GENERIC, NONE)                            // an integer or truth value made a value
VM_OPERATION(ConvVI, 1, GENERIC, NONE)                            // a value made an integer
VM_OPERATION(PopzV, 1, OWN, NONE)
VM_OPERATION(Popz4, 1, OWN, NONE)
VM_OPERATION(Popz8, 1, OWN, NONE)
VM_OPERATION(PopEnv, 1, OWN, NONE)                                // popenv, normal form
VM_OPERATION(CallScript, 1, OWN, NONE)                            // call of a script (id: the script's index)
VM_OPERATION(RetV, 1, OWN, NONE)                                  // ret .v
// Sequences.
VM_OPERATION(VarKCmp, 3, BASE, MATCH(MatchVarK))                  // push.v x; push k; compare      -> x rel k
VM_OPERATION(VarKCmpBr, 4, CMPBR, MATCH(MatchVarK))               // push.v x; push k; compare; bt/bf
VM_OPERATION(VarSCmp, 3, BASE, MATCH(MatchVarSCmp))               // push.v x; push.s s; compare    -> x rel s
VM_OPERATION(ElemRead, 4, BASE, MATCH(MatchElem))                 // push inst; push.v i; conv.v.i; push.v a[] -> a[i] (a of inst)
VM_OPERATION(ElemWrite, 4, BASE, MATCH(MatchElem))                // push inst; push.v i; conv.v.i; pop.v a[]  -> a[i] = top
                                                                  // (each conv.v.i of an element operation may be followed
                                                                  // by the array index check: branchIf 1)
VM_OPERATION(Join3Pop, 6, AS_VarVarArith_ADD, PASS(PassJoin3))    // push.v x; push.v y; add; push.v z; add; pop t -> t = x + y + z
// By meaning, whatever the sequence around them.
VM_OPERATION(ModRem, 1, GENERIC, NONE)                            // mod or rem of two numbers, each a value, a double or an integer
VM_OPERATION(KModRem, 2, BASE, MATCH(MatchKModRem))               // push k; mod/rem       -> top mod k (sub: the opcode)
VM_OPERATION(VarKModRem, 3, BASE, MATCH(MatchVarKModRem))         // push.v x; push k; mod/rem -> x mod k
VM_OPERATION(ArithII, 1, GENERIC, NONE)                           // add, sub or mul of two integers (sub: VMArith)
VM_OPERATION(VarTextAppend, 4, BASE, MATCH(MatchVarTextAppend))   // push.v x; push.s s; add.s.v; pop.v.v x -> x = x + s
VM_OPERATION(SetText, 2, GENERIC, MATCH(MatchSetText))            // push.s s; pop .s x                    -> x = s
// The same as eOp_ElemRead / eOp_ElemWrite with two indexes: push inst;
// push.v i; conv.v.i; push k; mul.i.i; push.v j; conv.v.i; add.i.i; then
// the access of a[] at the packed index i * k + j.
VM_OPERATION(Elem2Read, 9, BASE, MATCH(MatchElem2))
VM_OPERATION(Elem2Write, 9, BASE, MATCH(MatchElem2))
// push.v x; push k; arith; push k2; mod/rem -> (x op k) mod k2 (the
// eOp_KModRem of k2 follows the eOp_VarKArith).
VM_OPERATION(VarKArithModRem, 5, BASE, PASS(PassArithChains))
// Two operations on three values and a pop: arith; arith; pop t ->
// t = a op2 (b op1 c), c on top (an eOp_ArithVV and an eOp_ArithVVPop).
VM_OPERATION(ArithVV2Pop, 3, BASE, PASS(PassArithChains))
// x = x + k for a local with a slot, then the loop's test x < k2 (an
// eOp_VarUpdateLoop whose test reads x): k2 in id2 / inst2 (VMStepBound),
// the test's branchIf in branchIf, its target in target, the operation
// after its branch in ki (both distances from the jump back, 4 on).
VM_OPERATION(LocalAddLoopLt, 4, OWN, PASS(PassLocalLoops))
// The array index check of the integer on top (break with the check's
// immediate): an index within 0 .. 31999 goes on at once.
VM_OPERATION(IndexCheck, 1, OWN, NONE)
// b to a test of a variable against a constant and its branch (the top
// of a loop): the test runs at once.
VM_OPERATION(BTest, 1, OWN, PASS(PassLoopTests))
// push.v of one of the script's own arguments; ret.v -> return argumentN
// (the argument slot's value straight into the caller's result).
VM_OPERATION(ArgRet, 2, OWN, MATCH(MatchArgRet))
// Arithmetic, four kinds each.
VM_OPERATION4(ArithVV, 1, GENERIC, NONE)                          // add, sub, mul, div of two values
VM_OPERATION4(ArithIV, 1, GENERIC, NONE)                          // the same, an integer on top of a value
VM_OPERATION4(VarKArith, 3, BASE, MATCH(MatchVarK))               // push.v x; push k; arith        -> x op k
VM_OPERATION4(VarUpdate, 4, BASE, MATCH(MatchVarK))               // push.v x; push k; arith; pop x -> x = x op k
VM_OPERATION4(VarVarArith, 3, BASE, MATCH(MatchVarVarArith))      // push.v x; push.v y; arith  -> x op y
VM_OPERATION4(KArith, 2, BASE, MATCH(MatchKArith))                // push k; arith                  -> top op k
VM_OPERATION4(VarArith, 2, BASE, MATCH(MatchVarArith))            // push.v y; arith                -> top op y
// The same three followed by a pop into a variable: the result goes
// straight to the variable (the pop's operation follows the sequence).
VM_OPERATION4(ArithVVPop, 2, AS_ArithVV, PASS(PassPopStores))
VM_OPERATION4(VarVarArithPop, 4, AS_VarVarArith, PASS(PassPopStores))
VM_OPERATION4(VarArithPop, 3, AS_VarArith, PASS(PassPopStores))
// An element of an array at a variable's index (eOp_ElemRead /
// eOp_ElemWrite) with arithmetic: x = x op a[i] (push.v x, the element
// read, arith, pop x), and a[i] = x op y (an eOp_VarVarArith, then the
// element write).
VM_OPERATION4(VarElemUpdate, 7, BASE, PASS(PassElemArith))
VM_OPERATION4(VarVarArithElem, 7, AS_VarVarArith, PASS(PassElemArith))
// x = x op a[i, j] (the element read by an eOp_Elem2Read after x's).
VM_OPERATION4(VarElem2Update, 12, BASE, PASS(PassElemArith))
// top op y stored at once into the element of the eOp_Elem2Write after
// it: a[i, j] = top op y.
VM_OPERATION4(VarArithElem2, 11, AS_VarArith, PASS(PassElemArith))
// x = x op k (an eOp_VarUpdate) followed by a b to its loop's test (an
// eOp_BTest): the test runs at once, on the new x when it tests x
// (branchIf 1).
VM_OPERATION4(VarUpdateLoop, 4, OWN, PASS(PassLoopSteps))
// add, sub, mul, div of two values; ret.v -> return a op b (the result
// straight into the caller's).
VM_OPERATION4(ArithVVRet, 2, OWN, MATCH(MatchArithVVRet))
// Variants of one of the script's own arguments: read from its slot.
VM_VARIANT(ArgPush, PushVar, Arg, ANY, GENERIC)
VM_VARIANT(ArgKCmpBrLt_F, VarKCmpBr, Arg, LT_F, CMPBR)         // < (most tests of an argument:
VM_VARIANT(ArgKCmpBrLt_T, VarKCmpBr, Arg, LT_T, CMPBR)         // a recursion's end)
VM_VARIANT(ArgKCmpBr, VarKCmpBr, Arg, ANY, CMPBR)
VM_VARIANT4(ArgKArith, VarKArith, Arg, ANY, BASE)
// Variants of a builtin variable of self: its getter and setter called at
// once, a coordinate of the position read and written in place.
VM_VARIANT(SelfBuiltinPush, PushVar, SelfBuiltin, ANY, DEPTH)
VM_VARIANT(SelfBuiltinPop, PopVar, SelfBuiltin, ANY, DEPTH)
VM_VARIANT(SelfBuiltinKCmpBr_SLT, VarKCmpBr, SelfBuiltin, SLT, IN_PLACE_CMPBR)
VM_VARIANT(SelfBuiltinKCmpBr_SLE, VarKCmpBr, SelfBuiltin, SLE, IN_PLACE_CMPBR)
VM_VARIANT(SelfBuiltinKCmpBr_SEQ, VarKCmpBr, SelfBuiltin, SEQ, IN_PLACE_CMPBR)
VM_VARIANT(SelfBuiltinKCmpBr_SNE, VarKCmpBr, SelfBuiltin, SNE, IN_PLACE_CMPBR)
VM_VARIANT(SelfBuiltinKCmpBr_SGE, VarKCmpBr, SelfBuiltin, SGE, IN_PLACE_CMPBR)
VM_VARIANT(SelfBuiltinKCmpBr_SGT, VarKCmpBr, SelfBuiltin, SGT, IN_PLACE_CMPBR)
VM_VARIANT(SelfBuiltinKCmpBr, VarKCmpBr, SelfBuiltin, ANY, CMPBR)
VM_VARIANT4(SelfBuiltinKUpdate, VarUpdate, SelfBuiltin, ANY, DEPTH)            // (the pop names x too)
VM_VARIANT4(SelfBuiltinFieldUpdate, VarVarArithPop, SelfBuiltin, POP_BUILTIN_Y_FIELD, DEPTH)
VM_VARIANT4(SelfBuiltinVarUpdate, VarVarArithPop, SelfBuiltin, POP_BUILTIN, DEPTH)
// A user variable of self updated by x = x op k: its map found with no test
// of the instance code.
VM_VARIANT4(SelfFieldUpdate, VarUpdate, SelfField, ANY, BASE)
// clang-format on
#ifdef VM_VARIANTS_LEFT_OUT
#undef VM_VARIANT
#undef VM_VARIANT4
#undef VM_VARIANTS_LEFT_OUT
#endif

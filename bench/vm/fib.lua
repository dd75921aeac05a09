-- Recursive Fibonacci through a global function.
function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end

local function work()
  return fib(24)
end

dofile((arg[0]:match("(.*/)") or "./") .. "timing.lua")(work)

// keeps the library non-empty until the evaluator lands
